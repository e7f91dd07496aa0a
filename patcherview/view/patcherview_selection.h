/*
** patcherview/view/patcherview_selection.h
** The selection helpers the editing controller and box classes call on a
** view: each does nothing (or answers 0) for a null view or a view
** without a canvas; atoms name boxes or lines as the patcher resolves
** them.
*/
#pragma once

#include "qor/class.h"
#include "qor/types.h"

extern "C" {

/* 1 when the box's component in the view is selected, else 0. */
long patcherview_isboxselected(object *view, object *box);
/* Adds the boxes (lines) named to the view's selection; in presentation
   display boxes not in presentation are skipped. */
void patcherview_addboxestoselection(object *view, long count, atom *atoms);
void patcherview_addlinestoselection(object *view, long count, atom *atoms);
/* Clears the box selection (and the singled-out group member), then the
   line selection. */
void patcherview_deselectall(object *view);

} // extern "C"

namespace qor {

/* "selectedboxes", "selectedlines", "fonttarget", "editbox", "select"
   and "hasfocus" of the view class. */
void patcherview_selection_initclass(qorclass *c);

} // namespace qor
