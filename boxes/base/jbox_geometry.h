/*
** boxes/base/jbox_geometry.h
** The geometry of a box and a patch line as the patcher's queries ask for
** it: which part of a box lies under a point, whether a view hides the
** box, whether an outlet can be joined to an inlet, and the bounds and
** hit test of a line's path.
*/
#pragma once

#include "qor/geometry.h"
#include "qor/types.h"

/* The parts of a box a point can hit; an inlet or outlet hit carries its
   index as the extra value. */
enum jbox_hitpart {
    JBOX_HIT_NONE = 0,
    JBOX_HIT_BODY = 1,
    JBOX_HIT_INLET = 2,
    JBOX_HIT_OUTLET = 3,
};

extern "C" {

/* A box class may answer "hittest" (box, view, const qpt *point, qlong
   *extra) with a part itself; otherwise an outlet, then an inlet (in the
   patching view), then the body under the point is the answer. */
qlong jbox_hittest(object *box, object *view, qlong flags, qlong *extra, double x, double y);
/* Hidden on lock in a locked view, or not in presentation in a
   presenting one. */
bool jbox_hiddenforview(object *box, object *view);
/* False for the same box or a missing one; a negative index is any. */
bool jbox_outletcanconnecttoinlet(object *dst, object *src, qlong outlet, qlong inlet);
bool jbox_outletcanconnect(object *box, object *src, qlong outlet);
bool jbox_inletcanconnect(object *box, object *dst, qlong inlet);

/* The bounds of the line's start, midpoints and end. */
qerr jpatchline_getbounds(object *line, qrect *rect);
/* The line's "hittest" message: the index of the first segment of its
   path that meets the rectangle, or -1. */
void *jpatchline_hittest(object *line, double x, double y, double width, double height);

} // extern "C"

namespace qor {

/* The hooks of the patcher's geometric queries. */
void box_geometry_install();

} // namespace qor
