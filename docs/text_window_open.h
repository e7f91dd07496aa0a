/*
** docs/text_window_open.h
** The text editor as the document loader's fallback: a file that is no
** document, or a binary message buffer, opened as text in a new text
** window.
*/
#pragma once

#include "qor/binbuf.h"
#include "qor/types.h"

extern "C" {

/* A new text window titled with the file name and holding its text as
   UTF-8; null (with an error naming the file) when it cannot be read as
   text. The caller owns it. */
object *vov_openfile(const char *name, int16_t path);
/* A new text window holding the buffer's atoms as text, titled with the
   name given. The caller owns it. */
object *vov_binbuf(binbuf *b, const char *title);

} // extern "C"

namespace qor {

/* The loader's openers: the window is kept open (there is no closing it
   in this form) and lives until the program ends. */
void textwindow_open_kept(const char *name, int16_t path);
void textwindow_binbuf_kept(binbuf *b, const char *name);

} // namespace qor
