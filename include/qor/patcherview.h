/*
** qor/patcherview.h
** The patcher-view accessors: what other subsystems and external objects
** read and set of a view of a patcher. Each reads or writes one named
** attribute through the attribute layer, so a set runs that attribute's
** own setter and its "attr_modified" notification, and adds none of its
** own. A getter of something the view lacks answers 0 or null; a setter
** answers the attribute layer's error.
*/
#ifndef QOR_PATCHERVIEW_H
#define QOR_PATCHERVIEW_H

#include "qor/geometry.h"

QOR_BEGIN_DECLS

QOR_API char patcherview_get_visible(object *view);
QOR_API qerr patcherview_set_visible(object *view, char visible);
/* The window's rectangle on the screen. */
QOR_API qerr patcherview_get_rect(object *view, qrect *rect);
QOR_API qerr patcherview_set_rect(object *view, const qrect *rect);
QOR_API char patcherview_get_locked(object *view);
QOR_API qerr patcherview_set_locked(object *view, char locked);
QOR_API char patcherview_get_presentation(object *view);
QOR_API qerr patcherview_set_presentation(object *view, char presentation);
QOR_API double patcherview_get_zoomfactor(object *view);
QOR_API qerr patcherview_set_zoomfactor(object *view, double zoom);
/* The next view of the same patcher, and the view of the window the view
   is in (itself when it is the window's own). */
QOR_API object *patcherview_get_nextview(object *view);
QOR_API object *patcherview_get_topview(object *view);
QOR_API object *patcherview_get_patcher(object *view);
/* A canvas point on the screen and back, as the view's "canvastoscreen"
   and "screentocanvas" answer; -1 when the view has neither. Either out
   argument may be null. */
QOR_API qerr patcherview_canvas_to_screen(object *view, double x, double y, double *sx,
                                          double *sy);
QOR_API qerr patcherview_screen_to_canvas(object *view, double x, double y, double *cx,
                                          double *cy);

/* The drawing context of the paint in progress in the view, set by its
   canvas around each paint: null for a null view; the setter answers -1
   for a null view. */
struct _jgraphics;
QOR_API struct _jgraphics *patcherview_get_jgraphics(object *view);
QOR_API qerr patcherview_set_jgraphics(object *view, struct _jgraphics *g);

/* The view whose canvas lies under a screen point: the nearest canvas
   among the components there and their parents (a view shown inside a
   box answers before the view around it); null when there is none. */
QOR_API object *patcherview_findpatcherview(int x, int y);

QOR_END_DECLS

#endif
