/*
** patcher/geometry/geometry_hooks.h
** What the patcher's geometric queries ask of boxes and patch lines
** (boxes/): a box's rectangle without the attribute layer, its own hit
** test, where its inlets and outlets sit and whether two of them can be
** joined, whether a view hides it, and the bounds of a line. boxes/
** fills the table when the library is loaded; an empty slot does what
** its comment says.
*/
#pragma once

#include "qor/geometry.h"
#include "qor/types.h"

namespace qor {

struct GeometryHooks {
    // The box's rectangle, presentation or patching, read from its
    // record; false when the box has none. Null: the rectangle attribute.
    bool (*box_rect)(object *box, bool presentation, qrect *rect);
    // The part of the box under (x, y) in the view: 0 for none, else the
    // part code and its extra value (an inlet or outlet index). Null: a
    // point inside the box's rectangle for the view hits part 1.
    qlong (*box_hittest)(object *box, object *view, qlong flags, qlong *extra, double x, double y);
    // The inlet (outlet nonzero: outlet) index relative to the box's
    // top-left corner; -1 for an index the box lacks. Null: no box has
    // inlets or outlets to place.
    qerr (*box_ioplacement)(object *box, object *view, qlong index, qrect *rect, qlong outlet);
    // The counts of inlets and outlets. Null: 0.
    qlong (*box_numinlets)(object *box);
    qlong (*box_numoutlets)(object *box);
    // True when src's outlet can be joined to dst's inlet; a negative
    // index means any. Null: nothing can be joined.
    bool (*box_outletcanconnecttoinlet)(object *dst, object *src, qlong outlet, qlong inlet);
    // True when the view hides the box. Null: no view hides a box.
    bool (*box_hiddenforview)(object *box, object *view);
    // The bounds of the line's path. Null: -1, so lines widen nothing.
    qerr (*line_bounds)(object *line, qrect *rect);
};

GeometryHooks &geometry_hooks();

} // namespace qor
