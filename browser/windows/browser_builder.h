/*
** browser/windows/browser_builder.h
** Builds the file browser window beside a patcher view: its generated
** patcher in a pop-over following the view, the owner of the command's
** category, the boxes, and the first query. The category commands
** ("browser_objects", "browser_audio", ...) of the patcher views toggle it.
*/
#pragma once

#include "browser/windows/patcherbrowser.h"

extern "C" {

/* Adds the category commands to the view class and fills the view's
   slide-out hooks. */
void browserbuilder_initclass(void);

/* The browser of the category for the view, built and shown; null when
   the category has no owner for the view's class name space. */
t_patcherbrowser *browserbuilder_open(object *view, symbol *category);

/* Frees the view's browser when one is open, else opens one. */
void browserbuilder_toggle(object *view, symbol *category);

/* The browser model every window queries (made on first use). */
object *browserbuilder_model(void);

} // extern "C"
