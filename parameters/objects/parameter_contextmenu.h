/*
** parameters/objects/parameter_contextmenu.h
** What a parameter offers a box's locked context menu. Items are text
** pointers the parameter layer keeps, with a shortcut text and a checked
** byte each.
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

} // extern "C"
