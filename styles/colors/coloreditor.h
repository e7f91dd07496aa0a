/*
** styles/colors/coloreditor.h
** The "coloreditor": every named interface colour (and its off colour)
** and every default style colour as an attribute, shown by the inspector
** as "Interface Colors"; colour files ".qorcolors" saved and loaded.
*/
#pragma once

#include "qor/menu.h"
#include "qor/types.h"

extern "C" {

/* Made once the colour table is filled: colours added later get no
   attribute. */
void coloreditor_initclass(void);
object *coloreditor_new(void);
/* The "loadcolorfile" command's items: the ".qorcolors" files of the
   installation's "interfaces" folder, then of "customized-interfaces". */
/* Sets every attribute the colour file's dictionary names. */
void coloreditor_applydictionary(object *x, struct _dictionary *d);
void coloreditor_listcolorfiles(t_jmenu *menu, t_jcommand *command);

qerr coloreditor_attr_get(object *x, object *attr, qlong *argc, atom **argv);
qerr coloreditor_attr_set(object *x, object *attr, qlong argc, atom *argv);
qerr coloreditor_attr_off_get(object *x, object *attr, qlong *argc, atom **argv);
qerr coloreditor_attr_off_set(object *x, object *attr, qlong argc, atom *argv);
qerr coloreditor_styleattr_get(object *x, object *attr, qlong *argc, atom **argv);
qerr coloreditor_styleattr_set(object *x, object *attr, qlong argc, atom *argv);

} // extern "C"
