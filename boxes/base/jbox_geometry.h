/*
** boxes/base/jbox_geometry.h
** The geometry of a box and a patch line as the patcher's queries ask for
** it: which part of a box lies under a point, whether a view hides the
** box, whether an outlet can be joined to an inlet, and the bounds and
** hit test of a line's path.
*/
#pragma once

#include "qor/geometry.h"
#include "qor/jbox.h"
#include "qor/types.h"

/* The parts of a box a point can hit; an inlet or outlet hit carries its
   index. */
enum jbox_hitpart {
    JBOX_HIT_NONE = 0,
    JBOX_HIT_CONTENT = 1, /* the click goes to the object */
    JBOX_HIT_INLET = 2,
    JBOX_HIT_OUTLET = 3,
    JBOX_HIT_EDIT = 7, /* the box as an item to select, move or resize */
};

/* A hit-test flag: patch lines take the opposite priority to the
   "prioritizepatchlines" preference. */
enum { JBOX_HITTEST_FLIPPRIORITY = 8 };

/* What the box painter draws with, from the patcher's box look: mark
   heights and vertical centres, the outline's corner and border, its
   colours. Floats and rgba records, as the drawing layer takes them. */
typedef struct _jboxdrawparams {
    float d_inletheight;
    float d_inletvoffset;
    float d_outletheight;
    float d_outletvoffset;
    float d_reserved; /* not filled */
    float d_cornersize;
    float d_bordersize; /* 0 when the box draws no border */
    jrgba d_bordercolor;
    jrgba d_boxfillcolor;
} t_jboxdrawparams;

extern "C" {

/* Fills params from the box's patcher; the second argument is unused. */
void jbox_getdrawparams(jbox *b, object *ignored, t_jboxdrawparams *params);
/* Writes the part of the box under (x, y), in the view's canvas units,
   and for an inlet or outlet its index; a box class may decide a locked
   view's clicks with its own "hittest" (box, view, x, y in box units) ->
   nonzero when hit. A null view is an unlocked patching view at zoom 1.
   -1 for a null box or code. */
qerr jbox_hittest(object *box, object *view, qlong flags, qlong *code, qlong *index, double x,
                  double y);
/* -1 (true) when the view is locked and the box hidden on lock, or the
   view presents and the box is not in presentation; else 0. */
qlong jbox_hiddenforview(object *box, object *view);
/* False for the same box or a missing one; a negative index is any. */
bool jbox_outletcanconnecttoinlet(object *dst, object *src, qlong outlet, qlong inlet);
bool jbox_outletcanconnect(object *box, object *src, qlong outlet);
bool jbox_inletcanconnect(object *box, object *dst, qlong inlet);

/* The bounds of the line's cached path with its margin
   (boxes/lines/patchline_shape.h). */
qerr jpatchline_getbounds(object *line, qrect *rect);

} // extern "C"

namespace qor {

/* The hooks of the patcher's geometric queries. */
void box_geometry_install();

} // namespace qor
