/*
** patcher/dragdrop/patcher_dragdrop.h
** Drag and drop into a patcher: the messages the drag descriptor and the
** canvas send a patcher while something is dragged over it, the drop
** actions ("drag_" messages) that make boxes or edits from the dragged
** items, and the file tests they use.
*/
#pragma once

#include "qor/geometry.h"
#include "qor/types.h"

extern "C" {

/* Adds the drag messages and every drop action to the patcher class. */
void jpatcher_dragdrop_initclass(struct qorclass *c);

/* 1 when actions for the drag were offered (added to it), 0 when the drag
   is refused. The lock state is the view's when a view is given. */
qlong jpatcher_acceptsdrag(object *p, object *drag, object *view);
/* A locked patcher: the module lists only. */
qlong jpatcher_acceptsdrag_locked(object *p, object *drag);
/* Whether an unlocked patcher would accept the drag; 0 for an unlocked,
   no-edit or abstraction patcher, or one shown inside a box. */
qlong jpatcher_couldacceptdrag(object *p, object *drag);
/* Adds the actions of the kind's list, labels formatted with the text. */
void jpatcher_dragadd(object *p, object *drag, const char *kind, const char *text);
qlong jpatcher_is_displayedinbox(object *p);

/* The receiver's drag messages: x, y are the target's own position. */
void jpatcher_dragenter(object *p, object *drag, object *view, void *source, qlong x, qlong y);
/* With no action offered and the Option key held over a locked view,
   unlocks the view and sets *again, so the patcher is asked again. */
void jpatcher_dragmove(object *p, object *drag, object *view, void *source, qlong x, qlong y,
                       qlong *again);
void jpatcher_dragexit(object *p, object *drag, object *view, void *source);
/* Drops at the point in patcher coordinates. */
void jpatcher_dragdrop(object *p, object *drag, object *view, void *source, qlong x, qlong y);
void jpatcher_dropat(object *p, object *drag, object *view, void *source, double x, double y);
void jpatcher_dragfail(object *p, object *drag, object *view);
/* A drop into the middle of an unlocked view. */
void jpatcher_insertdrag(object *p, object *drag, object *view);
/* 1 and the drag while a drop is processed, else 0. */
qlong jpatcher_isindrop(object *p, object **drag);
/* Takes the project as the patcher's own (the device document's road). */
void jpatcher_embedproject(object *p, object *project);

/* The text "<prefix> " and every dragged item as a path or name, quoted
   when it holds a space; the caller frees it with sysmem_freeptr. */
char *jpatcher_drag_format_args(object *drag, const char *prefix);
/* Pastes the item's file at its drop location plus 15 per index. */
void jpatcher_drag_patcher_insertindex(object *p, object *drag, qlong index, object *view);
/* 1 when the first "bpatcher" box of the document found by that name has
   "embed" set, else 0 (also when it cannot be found or read). */
qlong jpatcher_file_contains_bpatcher(const char *path);
/* Sets the patcher attribute to the first dragged object's "color". */
void jpatcher_setdragcolor(object *p, object *drag, symbol *attribute);

} // extern "C"
