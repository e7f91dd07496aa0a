/*
** boxes/objectbox/jnewobj.h
** The object box ("newobj", alias "newex"): the box whose text names a
** class and its arguments. Its record, and the entries the patcher, the
** application and the rest of the folder reach.
*/
#pragma once

#include "qor/jbox.h"

extern "C" {

/* The object box record: the box and its background colour. */
typedef struct _jnewobj {
    jbox b;
    double bgcolor[4];
    dictionary *kept; /* the box dictionary as the document gave it; owned */
    char *text;       /* the box text as written (never null once made); owned */
} jnewobj;

/* Class flag of a held object's class that takes new text in place. */
enum { JNEWOBJ_CLASS_FLAG_RETYPE_IN_PLACE = 0x80000 };

/* The class set-up; once. */
void jnewobj_initclass(void);
/* The constructor: the box dictionary among the arguments; null without
   one. May answer another box (a user-interface class typed in). */
void *jnewobj_new(symbol *s, qlong argc, atom *argv);
void jnewobj_free(jnewobj *x);

/* "enter" and "pupdate": the text field's text re-types the box, in place
   or through a replacement box. */
void jnewobj_enter(jnewobj *x);
void jnewobj_pupdate(jnewobj *x);
/* "jsave": the held object's state into the box dictionary being written. */
void jnewobj_jsave(jnewobj *x, dictionary *d);
/* "appendtodictionary": the whole box entry, the document's own entries
   kept, then jsave. */
void jnewobj_appendtodictionary(jnewobj *x, dictionary *d);
/* "paint": the background and the bands into the view's drawing context. */
void jnewobj_paint(jnewobj *x, object *view);
/* "updatetextmargins": 4 all round, or 4 and 6 with "tallnewobj". */
void jnewobj_settextmargins(jnewobj *x, object *patcher);
/* "postname": the first word of a failed box, else the held class. */
void jnewobj_postname(jnewobj *x, symbol **name);

/* "definesubstitution": name becomes the text of the atoms when typed as
   an object box's first word; a later one replaces it. */
void substitute_set(symbol *name, qlong argc, atom *argv);
/* The substitution of name, or null. */
const char *substitute_get(symbol *name);

/* Old-format box lines ("newex"/"newobj" x y width font text...) into
   box-dictionary entries; nothing without a dictionary. */
void jnewobj_stdargs(dictionary *d, symbol *s, qlong argc, atom *argv);
/* The old "setborder": its float arguments are read and nothing kept. */
void jnewobj_setborder(jnewobj *x, symbol *s, qlong argc, atom *argv);

} // extern "C"

namespace qor {

/* Creation steps the constructor runs, split by concern. */
/* Runs the messages of "save" or "save2" atoms (their "$" arguments
   already replaced) that address creation-time receivers ("#N", "#B",
   "#P"...); any other receiver is refused with an error on the box.
   Answers the last object the creation receiver made, or null. */
object *jnewobj_evaluate_document_messages(jnewobj *x, qlong argc, const atom *argv);
/* Restores the held object's saved, frozen and attribute-attribute state
   from the box dictionary, "parameter_enable" last. */
void jnewobj_restore_state(jnewobj *x, dictionary *d);
/* True when the text's first word is "p" or "patcher". */
bool jnewobj_is_subpatcher_text(const char *text);
/* True for an object of a user-interface class. */
bool jnewobj_is_ui_object(object *o);

} // namespace qor
