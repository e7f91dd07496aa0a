/*
** patcher/attributes/patcher_attributes.h
** The patcher's attributes: the class registration of the 92 in their
** order, and the functions the attributes share with the patcher's
** messages and the accessor interface.
*/
#pragma once

#include "qor/geometry.h"

struct qorclass;

extern "C" {

/* Registers the attributes on the patcher class, handing the class to the
   style layer between "globalpatchername" and "isolateaudio". Once, before
   any patcher exists. */
void jpatcher_attributes_init(struct qorclass *c);

/* Presentation: the first view's mode, else the patcher's own flag (-1
   on, 0 off). Setting reaches every view, or the own flag without one. */
char jpatcher_getpresentation(object *p);
void jpatcher_setpresentation(object *p, char presentation);
/* Zoom: the first view's, else the patcher's own value. */
double jpatcher_getzoomfactor(object *p);
void jpatcher_setzoomfactor(object *p, double zoom);
/* The first view takes the rectangle; without a view it is "defrect". */
void jpatcher_setrect(object *p, const qrect *rect);
/* "openrect", sized to a nonzero device size; "redraw". */
void jpatcher_setopenrect(object *p, const qrect *rect);
/* Values above 1 replace their component; "snaptogrid" unless both
   equal the grid already. */
void jpatcher_setgridsize(object *p, double x, double y);
/* Every patch line hears "linechanged". */
void jpatcher_updatelines(object *p);
/* Leaves the former project and joins the new one (null: none). */
void jpatcher_setproject(object *p, object *project);
/* The object defaults' value of the attribute into the colour when it
   holds at least four numbers; else the colour stays. */
void jpatcher_getdefaultcolor(object *p, symbol *attrname, jrgba *color);

} // extern "C"
