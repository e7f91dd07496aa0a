/*
** parameters/objects/parameter_contextmenu.h
** What a parameter offers a box's locked context menu and the colours
** that menu is drawn in. Items are text pointers the parameter layer
** keeps, with a shortcut text and a checked byte each; colours are jrgba.
*/
#pragma once

#include "qor/jgraphics.h"
#include "qor/types.h"

extern "C" {

/* Writes at most *count items; *count answers how many were written. */
void object_parameter_getcontextmenuitems(object *o, qlong *count, char **items,
                                          char **shortcuts, char *checked);
/* Runs the parameter item of that index (from 0). */
void object_parameter_contextaction(object *o, qlong index);
/* 0 with the named parameter colour, -1 when there is none (the caller
   then takes its own fallback). */
qerr object_parameter_color_get(object *o, symbol *name, jrgba *colour);

} // extern "C"
