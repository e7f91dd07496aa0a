/*
** dataview/console/object_reveal.h
** Revealing, tingeing, selecting and inspecting objects in the patcher
** views that show them; object_reveal, object_show and object_inspect are
** also public (qor/console.h). Main thread only.
*/
#pragma once

#include "dataview/console/postrow.h"

#include "qor/console.h"

extern "C" {

/* As object_show, but only in a view that already exists. */
void object_show_ifvisible(long count, object **objects, atom *data);
/* Sends the view "tinge" for at most 256 objects, scrolling to them; the
   highlight fades by itself. */
void object_tinge(object *view, long count, object **objects, atom *data);
/* Reveals the first object and selects its box in the unlocked view. */
void object_select(void *context, object **objects);
/* The row's live poster shown with the row's text, or selected. */
void postrow_reveal(Postrow *row);
void postrow_select(Postrow *row);

} // extern "C"
