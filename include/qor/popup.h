/*
** qor/popup.h
** The print object's pop-up: each text it is shown appears in a speech
** bubble over the box, with a lamp that flashes as texts arrive, and
** fades out 1.5 seconds after the last one. A handle keeps only a weak
** reference to its bubble: the bubble going (faded out, or its box
** hidden or freed) leaves the handle empty, and the next text makes a new
** one. Main thread only.
*/
#ifndef QOR_POPUP_H
#define QOR_POPUP_H

#include "qor/types.h"

QOR_BEGIN_DECLS

/* The handle of one box's pop-up. */
typedef struct Popper Popper;

/* A new handle, showing nothing yet. */
QOR_API Popper *popup_new(void);
/* Shows the text (UTF-8) over the box as the patcher view shows it; does
   nothing when an argument is null or the view has no canvas. */
QOR_API void popup_show(Popper *p, object *box, object *patcherview, const char *text);
/* Ends a bubble still showing and frees the handle; null is accepted. */
QOR_API void popup_free(Popper *p);

QOR_END_DECLS

#endif
