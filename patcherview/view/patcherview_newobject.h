/*
** patcherview/view/patcherview_newobject.h
** A new box put on a view's canvas for typing: an object box where the
** user double-clicked or in the middle of what the view shows, or a box
** of any class where a key command or a palette asks for one.
*/
#pragma once

#include "qor/geometry.h"
#include "qor/types.h"

struct _dictionary;

extern "C" {

/* At the canvas point; (0, 0) means the middle of the visible area. The
   new box, whose text edit has begun, or null. */
object *patcherview_newobjectbox(object *view, double x, double y);
/* The text atom (when hastext) starts the edit; autocomplete shows the
   completion list at once. The box or null. */
object *patcherview_inserttextobj_autocomplete(object *view, qlong hastext, atom *text, qpt point,
                                               qlong autocomplete);
/* A box of the class at the canvas point; when it has text, its edit
   begins with the initial text (null: none). The box or null. */
object *patcherview_insertboxfortyping(object *view, symbol *classname, symbol *initial, qpt point,
                                       qlong autocomplete);
/* One box from its box dictionary, through the editing controller. */
void patcherview_doinsert(object *view, struct _dictionary *box);
}

/* The view's "insertincenter" (class name): the class's box in the middle
   of the visible canvas. */
void patcherview_newobject_initclass(qorclass *c);
