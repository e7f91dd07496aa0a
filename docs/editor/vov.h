/*
** docs/editor/vov.h
** The text and code editor window "vov" (nobox): one editable text in a
** document window, made for an owner object (which hands it a text and
** gets it back with "edclose" when the editor goes) or for none (a text
** file, a message buffer, the clipboard, a listing). Main thread only.
**
** Its messages for code: "settext" (text, encoding or null), "gettext"
** (out text the caller frees), "inserttext" (text, encoding), "title",
** "scratch" (1: closing never asks to save), "paste" (the clipboard),
** "seterror" and "clearerrors" (error annotations), "selectline" (from
** 1), and "scroll" a b, which selects from character a to max(a, b):
** the second number is an end, never a length.
*/
#pragma once

#include "qor/binbuf.h"
#include "qor/types.h"

#include <cstdint>

extern "C" {

/* Registers "vov" once, and with it the code box. */
void vov_initclass(void);
/* A new editor for the owner (or none); flag bit 0: made hidden. Null
   when nothing can be allocated. */
object *vov_new(object *owner, qlong flags);
/* The class's destructor: the owner gets the text with "edclose" first. */
void vov_free(struct t_vov *x);
/* The open dialog, then the chosen file in a new editor. */
void vov_open(void);
/* The file in a new, shown editor: 0, or -1 (said why) when it cannot be
   read or shown. */
qlong vov_openfile(const char *name, int16_t path);
/* The buffer's text in a new, shown editor without a name. */
void vov_binbuf(binbuf *b);

} // extern "C"

namespace qor {

/* vov_binbuf answering the new editor (null when none was made). */
object *vov_binbuf_titled(binbuf *b);

} // namespace qor
