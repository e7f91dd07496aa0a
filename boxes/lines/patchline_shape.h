/*
** boxes/lines/patchline_shape.h
** A patch line's shape and look: its end points, the midpoints a user
** routes it through, the cached path built from them, painting into a
** view's drawing context, and the animations that bend, wiggle or retract
** it. Points are in the canvas coordinates of the line's patcher. Paths
** and contexts are the drawing layer's handles (qor/jgraphics.h), reached
** through the exported calls only.
*/
#pragma once

#include "boxes/lines/patchline_internal.h"

#include "qor/geometry.h"

struct _jgraphics;
struct _jpath;

extern "C" {

/* ---- end points and midpoints ---- */

/* Where the line leaves its outlet and where it meets its inlet (one unit
   above the inlet's centre); a missing box borrows the nearest midpoint,
   else the other end. 0, or -1 (x, y set to 0) when there is no point. */
qerr jpatchline_getstartpoint(object *line, double *x, double *y);
qerr jpatchline_getendpoint(object *line, double *x, double *y);
/* Makes room for at least max(10, wanted) midpoints; a block replaced
   because it was too small comes back empty. */
qerr jpatchline_alloctrail(object *line, qlong wanted);
/* Sets midpoint `index` (the last one for any index out of range),
   snapped straight within the line's threshold. -1 with no midpoints. */
qerr jpatchline_dosetmidpoint(object *line, qlong index, double x, double y);
/* Replaces every midpoint from x, y values (a trailing odd one ignored),
   moved by the patcher's placement offset, snapped and straightened. */
qerr jpatchline_settrail(object *line, qlong argc, atom *argv);
/* Keeps the first and last segments vertical when nearly so. */
void jpatchline_straightenends(object *line);
/* Puts the straight-flagged midpoints back above or below their ends. */
void jpatchline_dostraighten(object *line, qlong notify);
/* The midpoint messages; each ends with the paths dropped and the patcher
   told "linechanged". */
qerr jpatchline_insertsegment(object *line, qlong index, double x, double y);
void jpatchline_removesegment(object *line, qlong index);
qerr jpatchline_setmidpoint(object *line, qlong index, double x, double y);
void jpatchline_offsetmidpoints(object *line, double dx, double dy);
qerr jpatchline_movesegment(object *line, symbol *s, qlong argc, atom *argv);
void jpatchline_straighten(object *line, symbol *s, qlong argc, atom *argv);
/* Drops the cached paths and tells the patcher "linechanged". */
void jpatchline_notifychanged(object *line);

/* ---- the path ---- */

/* The curve factor of the patcher, flattened for short nearly horizontal
   lines without midpoints. */
double jpatchline_curveheight(object *line);
/* Appends one curved segment to the context's path: k the curve height,
   t the wiggle phase (1 at rest), o the pixel offset. */
void jpatchline_curveto(struct _jgraphics *g, double k, double t, double o, double x1, double y1,
                        double x2, double y2);
/* Builds the path and its bounds into the cache. */
void jpatchline_updatepath(object *line);
/* The cached path, built when stale; null when the line has no points or
   memory runs out. The line keeps ownership. */
struct _jpath *jpatchline_getpath(object *line);
/* The path stroked at the line's thin width, cached beside it. */
struct _jpath *jpatchline_getstrokedpath(object *line);
/* The cached path's bounds with margin; all zero (and -1) without one. */
qerr jpatchline_getbounds(object *line, qrect *rect);
void jpatchline_freepath(object *line);
/* "hittest" (x, y, width, height, result): the first segment crossing the
   rectangle, or -1; the message answers -1 without a cached path. */
qerr jpatchline_hittest(object *line, symbol *s, qlong argc, atom *argv, atom *result);
/* 1 when the segment crosses an edge of the rectangle. */
qlong jpatchline_lineintersectsrect(qpt a, qpt b, qrect r);

/* ---- painting ---- */

/* The patcher's line settings, at the values a new patcher gets when the
   patcher has none of its own. */
struct jpatchline_settings {
    char outline;
    double contrast;
    double curvefactor;
    double thickness;
    double outlinewidth;
};
jpatchline_settings jpatchline_getsettings(object *line);
/* The line width of typed lines. */
double jpatchline_thinwidth(object *line);

/* "paint" (view, selected, flag). */
void jpatchline_paint(object *line, object *view, qlong selected, qlong flag);
/* The typed painters; the flag is ignored. */
void jpatchline_paint_signal(object *line, object *view, qlong selected, qlong flag);
void jpatchline_paint_multichannelsignal(object *line, object *view, qlong selected, qlong flag);
void jpatchline_paint_wug_matrix(object *line, object *view, qlong selected, qlong flag);
void jpatchline_paint_wug_gl_texture(object *line, object *view, qlong selected, qlong flag);
/* The 32-entry dash pattern of a signal line at probe phase c (c != 0). */
void jpatchline_signaldashes(qlong c, double *dashes);
/* Paths built since start-up: how benchmarks and tests see the cache. */
qlong jpatchline_pathbuilds(void);
/* "pulsate" (flag). */
void jpatchline_pulsate(object *line, qlong flag);

/* ---- animations ---- */

/* Wiggles the line for `duration` ms through its patcher's animator. */
void jpatchline_wiggle(object *line, qlong duration);
/* The wiggle of a line just completed: its end at `atend` (else its
   start) grows from the anchor, where the dangling end was, before the
   curve wobbles. */
void jpatchline_connectanimation(object *line, qlong duration, double ax, double ay,
                                 qlong atend);
/* Retracts a line dropped on nothing and frees it at the end; frees it at
   once when no animation can run. */
void jpatchline_free_animated(object *line, qlong duration);
void jpatchline_cancelanimations(object *line);
/* "animate" (block, done, progress): one step from the animator. */
void jpatchline_animate(object *line, void *block, qlong done, double progress);

/* The curved-lines flag and its morph. */
qlong jpatchline_getcurved(void);
void jpatchline_setcurved(qlong curved);
/* The curve animator's state, read while paths are built. */
struct jpatchline_morph {
    double starttime;
    double duration;
    double morph;
};
jpatchline_morph jpatchline_getmorph(void);
/* Defines the "patchline_curved" preference; once, with the class. */
void jpatchline_curved_init(void);
/* A line whose path was built is bent by the morph until it is freed. */
void jpatchline_shown(object *line, qlong shown);
/* Frees what the line owns of its shape and animation. */
void jpatchline_shape_free(object *line);

} // extern "C"

