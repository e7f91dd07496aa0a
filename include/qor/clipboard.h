/*
** qor/clipboard.h
** The system clipboard: its UTF-8 text, its image, its change count, and
** the data kinds it holds for a patcher (bits of the "datatypes" answer
** of the "clipboard" class: 1 text, 2 legacy patcher text, 4 patcher JSON,
** 8 image, 16 attributes JSON). Main thread only.
*/
#ifndef QOR_CLIPBOARD_H
#define QOR_CLIPBOARD_H

#include "qor/jgraphics.h"
#include "qor/types.h"

QOR_BEGIN_DECLS

/* Stores the byte length of the clipboard text (no terminator) in *length
   when given; with a handle, resizes it to the length + 1 and copies the
   zero-terminated text into it. 0 with a handle, -1 without one. */
QOR_API qerr systemclip_gettext(qlong *length, handle h);
/* Puts length bytes of UTF-8 text on the clipboard (empty text for null).
   0. */
QOR_API qerr systemclip_puttext(const char *text, qlong length);
/* 0 when the clipboard holds an image, else -1. With a non-null surface
   pointer the image is read into a new surface (one reference, freed with
   jgraphics_surface_destroy); -1 when none can be made. */
QOR_API qerr systemclip_getimage(t_jsurface **surface);
/* The clipboard's change count: equal answers, no change in between. */
QOR_API qlong systemclip_changenumber(void);
/* Does nothing: -1. */
QOR_API qerr systemclip_clear(void);
/* The data kinds on the clipboard now. */
QOR_API qlong jclipboard_datatypes(void);

QOR_END_DECLS

#endif
