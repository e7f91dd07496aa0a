/*
** patcher/geometry/patcher_geometry.h
** The patcher's answers to the editor's geometric questions: filters that
** compact a candidate list of boxes in place, snapping, the nearest box,
** inlet or outlet, neighbours, the paste offset, the span of boxes, hit
** tests, sort orders, the next box in an arrow direction and the window
** rectangle. Rectangles are canvas coordinates; the rectangle "for a
** view" is the presentation one while the view presents, else the
** patching one.
*/
#pragma once

#include "qor/geometry.h"
#include "qor/linklist.h"
#include "qor/types.h"

extern "C" {

/* ---- the filter loop ---- */

/* A filter step: nonzero keeps the box. */
typedef qlong (*jpatcher_selectorfn)(object *box, void *context);

/* Keeps the boxes fn accepts, compacted to the front in their order, and
   lowers *count; null atoms are dropped. -1 for a null fn, count or
   atoms. Allocates nothing, so filters chain on every pointer move. */
qerr jpatcher_apply_selector(void *ignored, jpatcher_selectorfn fn, void *context, qlong *count,
                             atom *atoms);

/* Contexts of the steps below (the caller's records). */
struct jpatcher_rectcontext {
    qrect rect;
    symbol *attr; /* the rectangle attribute of the boxes */
};
struct jpatcher_ptcontext {
    qpt pt;
    symbol *attr;
};
struct jpatcher_connectcontext {
    object *box; /* the source (outlet) or destination (inlet) box */
    qlong index;
};
struct jpatcher_edgecontext {
    symbol *attr;
    double x;
    double y;
    double tolerance;
};
struct jpatcher_verticalcontext {
    double y;
    char above;  /* keep edges above y, else at or below */
    char usetop; /* the top edge, else the bottom one */
};
struct jpatcher_queryattrcontext {
    symbol *attr;
    qlong op; /* 0 equal, 1 at least, -1 less than */
    qlong negate;
    qlong testcount;
    atom *test;
};
struct jpatcher_iobetweenlinescontext {
    object *view;
    object *other; /* the box the candidate would be joined with */
    qlong index;   /* the other box's outlet (inlet mode) or inlet */
    qlong inletmode;
    qpt ref;      /* a point on the side the candidate must be on */
    qpt line1[2]; /* two lines, each by two points */
    qpt line2[2];
};

qlong jpatcher_rectintersectsboxrect_selector(object *box, void *context);
qlong jpatcher_ptintersectsboxrect_selector(object *box, void *context);
qlong jpatcher_outletcanconnect_selector(object *box, void *context);
qlong jpatcher_inletcanconnect_selector(object *box, void *context);
qlong jpatcher_boxverticalposition_selector(object *box, void *context);
qlong jpatcher_hasconnectableiobetweenlines_selector(object *box, void *context);
qlong jpatcher_queryattr_selector(object *box, void *context);
qlong jpatcher_leftedgeisnearto_selector(object *box, void *context);
qlong jpatcher_topedgeisnearto_selector(object *box, void *context);
qlong jpatcher_rightedgeisnearto_selector(object *box, void *context);
qlong jpatcher_bottomedgeisnearto_selector(object *box, void *context);
qlong jpatcher_vcenterisnearto_selector(object *box, void *context);
qlong jpatcher_hcenterisnearto_selector(object *box, void *context);

/* ---- filters: -1 for a null patcher, argument, count or atoms; 0 at
   once for an empty list ---- */

qerr jpatcher_rectintersectsboxrect(object *p, const qrect *rect, symbol *attr, qlong *count,
                                    atom *atoms);
qerr jpatcher_ptintersectsboxrect(object *p, const qpt *pt, symbol *attr, qlong *count,
                                  atom *atoms);
/* Boxes with an inlet that src's outlet can join. */
qerr jpatcher_outletcanconnect(object *p, object *src, qlong outlet, qlong *count, atom *atoms);
/* Boxes with an outlet that can join dst's inlet. */
qerr jpatcher_inletcanconnect(object *p, object *dst, qlong inlet, qlong *count, atom *atoms);
qerr jpatcher_boxverticalposition(object *p, qlong above, qlong usetop, qlong *count, atom *atoms,
                                  double y);
qerr jpatcher_hasconnectableiobetweenlines(object *p,
                                           const struct jpatcher_iobetweenlinescontext *context,
                                           qlong *count, atom *atoms);
/* line1 and line2 point at two points each. */
qerr jpatcher_hasconnectableinletbetweenlines(object *p, object *view, object *other, qlong outlet,
                                              qlong *count, atom *atoms, const qpt *ref,
                                              const qpt *line1, const qpt *line2);
qerr jpatcher_hasconnectableoutletbetweenlines(object *p, object *view, object *other, qlong inlet,
                                               qlong *count, atom *atoms, const qpt *ref,
                                               const qpt *line1, const qpt *line2);
/* Posts the three errors of a test it cannot make, once per box. */
qerr jpatcher_queryattr(object *p, symbol *attr, qlong op, qlong negate, qlong testcount,
                        atom *test, qlong *count, atom *atoms);
qerr jpatcher_understands(object *p, symbol *selector, qlong *count, atom *atoms);
/* Drops the boxes of the exclusion set (inside a marking level of its
   own), or the boxes marked at the current level. */
qerr jpatcher_excludeboxes(object *p, qlong excount, atom *exclude, qlong *count, atom *atoms);
qerr jpatcher_excludemarkedboxes(object *p, qlong *count, atom *atoms);

/* ---- snapping and nearest ---- */

/* Edge kinds: 1 left, 2 top, 3 right, 4 bottom, 5 vertical centre, 6
   horizontal centre. Moves the coordinate of the kind onto the nearest
   near box and answers it; null (and x, y untouched) when none. */
object *jpatcher_snappointtoobject(object *p, object *view, double *x, double *y, qlong count,
                                   atom *atoms, double tolerance, qlong excount, atom *exclude,
                                   qlong kind);
qerr jpatcher_nearestbox(object *p, object *view, qlong count, atom *atoms, object **box, double x,
                         double y);
qerr jpatcher_nearestconnectableio(object *p, object *view, object *other, qlong index,
                                   qlong outlets, qlong inlets, double x, double y, qlong count,
                                   atom *atoms, object **box, qlong *ioindex, qlong *isinlet);
qerr jpatcher_nearestinlet(object *p, object *view, qlong count, atom *atoms, object **box,
                           qlong *index, double x, double y);
qerr jpatcher_nearestoutlet(object *p, object *view, qlong count, atom *atoms, object **box,
                            qlong *index, double x, double y);

/* What snapping a box into a straight line found; index -1 when no line
   qualified. */
struct jpatcher_snapline {
    object *box;
    qlong inlets;
    qlong outlets;
    qlong ignorecount;
    atom *ignore;
    qlong kind;
    qlong anyindex;
    double tolerance;
    object *taken;
    qlong index;
    qlong isdestination;
    qpt boxend;
    qpt farend;
};
void jpatcher_snapobjecttoconnection_checkline(object *line, struct jpatcher_snapline *snap);
qerr jpatcher_snapobjecttoconnection(object *p, object *box, qlong ignorecount, atom *ignore,
                                     qlong kind, qlong anyindex, double tolerance, qlong *index,
                                     double *boxend_x, double *boxend_y, qlong *isdestination,
                                     double *farend_x, double *farend_y);
/* x or y may be null. */
void jpatcher_snappointtogrid(object *p, double *x, double *y);

/* excluded: class names ended by the empty symbol, or null. The boxes
   come in a new array the caller frees (none when none was kept). */
qerr jpatcher_getneighbors(object *p, object *box, qlong flags, qlong maxcount, symbol **excluded,
                           qlong *count, atom **boxes);
struct jpatcher_neighbors {
    object *box;
    qlong flags;
    qlong maxcount;
    symbol **excluded;
    qpt ref;
    qlong kept;
    atom *slots;
    double *distances;
};
void jpatcher_getneighbors_iterfun(object *candidate, struct jpatcher_neighbors *n);

/* ---- the paste offset, added to every box made while it is set ---- */
void jpatcher_setoffset(object *p, double x, double y);
void jpatcher_getoffset(object *p, qpt *offset);
void jpatcher_offsetobject(object *p, object *box);

/* ---- atom arrays ---- */

/* Copies argc atoms into *out, allocating argc atoms when *out is null.
   0 (also for argc 0), or -1. */
qerr atom_copyargv(qlong argc, const atom *argv, atom **out);
/* Makes *array hold exactly count atoms and *stored say so (0 after a
   failed allocation or for count 0, which keeps the array). */
qerr jpatcher_atomrealloc(qlong count, qlong *stored, atom **array);

/* ---- span, hit tests ---- */

/* With count 0 every box of the patcher. */
qerr jpatcher_boxspan(object *p, object *view, qlong count, atom *atoms, qrect *rect);
/* The rectangle the boxes' rectangles of that name cover, leaving out
   boxes the view (when given) hides; -1 when no box has one. */
qerr jpatcher_boxrectspan(object *view, symbol *rectname, qlong count, atom *atoms, qrect *rect);
/* The front-most box whose own hit test reports a part at (x, y). */
qerr jpatcher_hittest(object *p, object *view, qlong *part, object **box, qlong *extra, double x,
                      double y);
struct jpatcher_linehit {
    qrect area;
    object *line;
    qlong part;
};
qlong jpatcher_hittestline_cmpfun(object *line, struct jpatcher_linehit *hit);
qerr jpatcher_hittest_line(object *p, object *view, object **line, qlong *part, double x, double y);

/* ---- sorting ---- */

/* Front to back (direction nonzero) or back to front; every atom must be
   a box of the patcher. */
qerr jpatcher_sortboxes_byzorder(object *p, qlong direction, qlong count, atom *atoms);
/* The list's merge sort with cmp; null atoms are dropped first, which
   lowers *count. */
qerr jpatcher_sortboxes(object *p, qlong *count, atom *atoms, linklist_cmp cmp);
qerr jpatcher_sortboxes_byxpos_sym(object *p, symbol *attr, qlong ascending, qlong *count,
                                   atom *atoms);
qerr jpatcher_sortboxes_byypos_sym(object *p, symbol *attr, qlong ascending, qlong *count,
                                   atom *atoms);
qlong jbox_cmpfn_patching_rect_leftright(void *a, void *b);
qlong jbox_cmpfn_patching_rect_rightleft(void *a, void *b);
qlong jbox_cmpfn_presentation_rect_leftright(void *a, void *b);
qlong jbox_cmpfn_presentation_rect_rightleft(void *a, void *b);
qlong jbox_cmpfn_patching_rect_topbottom(void *a, void *b);
qlong jbox_cmpfn_patching_rect_bottomtop(void *a, void *b);
qlong jbox_cmpfn_presentation_rect_topbottom(void *a, void *b);
qlong jbox_cmpfn_presentation_rect_bottomtop(void *a, void *b);
/* 1 when a sorts before b or equals it. */
qlong jpatcher_string_cmpfn(const char *a, const char *b);
qlong jpatcher_sortlines_cmpfun(void *a, void *b);
qerr jpatcher_sortlines(object *p, qlong *count, atom *lines);

/* ---- navigation and the window ---- */

/* Directions 1 up, 2 down, 3 left, 4 right; any other finds nothing. */
qerr jpatcher_findnextbox(object *p, object *view, object *from, qlong direction, qlong count,
                          atom *atoms, object **next);
qlong jpatcher_containedwithin(object *p, symbol *classname, qlong nearestonly);
qerr jpatcher_getrect_imp(object *p, qrect *rect, qlong save);

/* Adds "getneighbors", "boxspan" and "hittest" to the patcher class. */
void jpatcher_geometry_initclass(struct qorclass *c);

} // extern "C"
