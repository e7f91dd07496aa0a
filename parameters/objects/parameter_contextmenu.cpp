/*
** parameters/objects/parameter_contextmenu.cpp
** The least form of a parameter's context-menu items and colours: until
** parameters carry their own actions and theme colours, a parameter adds
** no items, runs none, and names no colour, so the menu takes its own
** fallback colours.
*/
#include "parameters/objects/parameter_contextmenu.h"

extern "C" {

void object_parameter_getcontextmenuitems(object *, qlong *count, char **, char **, char *) {
    if (count)
        *count = 0;
}

void object_parameter_contextaction(object *, qlong) {}

qerr object_parameter_color_get(object *, symbol *, jrgba *) { return QERR_GENERIC; }

} // extern "C"
