/*
** boxes/messagebox/jmessage.h
** The message box ("message", box namespace): a box whose text is a
** message it sends from its one outlet when clicked in a locked view or
** banged. Its text lives as atoms in the box text buffer, shown in the
** box's text field, saved and read as the box dictionary's "text".
**
** What arrives at its inlet, other than "bang" and "set", is kept as the
** last arguments and the message is sent with "$1" to "$9" taken from
** them: the atoms of a number or a list, or the selector followed by its
** atoms for any other message ("symbol" gives its atom alone), at most
** ATOMBUF_EVAL_ARGS_MAX of them. A "$1" to "$9" the last message did not
** reach (or any, before a message came) sends the number 0, as a message
** buffer's evaluation pads its arguments, and nothing is posted; past "$9"
** the evaluator's own rule holds. Commas separate messages to the outlet,
** and a semicolon starts messages to the object bound to the symbol after
** it, as the evaluator of message-box contents does. "set" replaces the
** text and sends nothing; it refuses object atoms, which have no text.
*/
#pragma once

#include "qor/binbuf.h"
#include "qor/inout.h"
#include "qor/jbox.h"

extern "C" {

typedef struct _jmessage {
    jbox b;
    outlet *out;
    double bgcolor[4];
    atom args[ATOMBUF_EVAL_ARGS_MAX]; /* the last message's atoms */
    qlong argc;
    char pressed; /* shown darker while a click holds it */
} jmessage;

/* The class set-up; once. */
void jmessage_initclass(void);
/* The constructor: the box dictionary among the arguments; null without
   one. */
void *jmessage_new(symbol *s, qlong argc, atom *argv);
void jmessage_free(jmessage *x);

/* What arrives at the inlet. */
void jmessage_bang(jmessage *x);
void jmessage_int(jmessage *x, qlong n);
void jmessage_float(jmessage *x, double f);
void jmessage_list(jmessage *x, symbol *s, qlong argc, atom *argv);
void jmessage_anything(jmessage *x, symbol *s, qlong argc, atom *argv);
/* The atoms become the text, each re-typed as typed text is. */
void jmessage_set(jmessage *x, symbol *s, qlong argc, atom *argv);

/* A press in a locked view sends the message and darkens the box until
   the release. */
void jmessage_mousedown(jmessage *x, object *view, qpt pt, qlong modifiers);
void jmessage_mouseup(jmessage *x, object *view, qpt pt, qlong modifiers);

/* "enter": the text field's text, as the user typed it, becomes the
   message. "gettext": the text, newly allocated (the caller frees it). */
void jmessage_enter(jmessage *x);
void jmessage_gettext(jmessage *x, qlong *size, char **text);

/* "paint": a rounded fill in "bgcolor" (the border colour while pressed)
   framed in "color"; the text field paints the text. */
void jmessage_paint(jmessage *x, object *view);

} // extern "C"

namespace qor {

/* Replaces the box text buffer by made (the box owns it from now on),
   under the lock that sending takes, and shows it in the text field on
   the main thread. */
void jmessage_replace(jmessage *x, atombuf *made);
/* A copy of the buffer, taken under that lock; the caller frees it. */
atombuf *jmessage_copyatoms(jmessage *x);

} // namespace qor
