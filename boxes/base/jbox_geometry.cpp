/*
** boxes/base/jbox_geometry.cpp
** Which boxes a view hides, with the hit test of jbox_hittest.cpp and the
** joining rules of jbox_connect.cpp, handed to the patcher's geometric
** queries through their hook table.
*/
#include "boxes/base/jbox_geometry.h"

#include "boxes/base/box_record.h"
#include "patcher/geometry/geometry_hooks.h"

#include "qor/attr.h"
#include "qor/inout.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <algorithm>

namespace {

bool presents(object *view) {
    return view && object_attr_getchar(view, gensym("presentation")) != 0;
}

bool box_rect(object *box, bool presentation, qrect *rect) {
    auto *b = reinterpret_cast<jbox *>(box);
    if (!b || !rect)
        return false;
    // The presentation rectangle reads as the patching one while the box
    // is not in presentation, as its attribute does.
    const double *r =
        presentation && b->b_presentation ? b->b_presentation_rect : b->b_patching_rect;
    *rect = {r[0], r[1], r[2], r[3]};
    return true;
}

qerr ioplacement(object *box, object *view, qlong index, qrect *rect, qlong outlet) {
    return jbox_ioplacement(box, view, index, rect, nullptr, outlet);
}

qlong hittest(object *box, object *view, qlong flags, qlong *extra, double x, double y) {
    qlong code = JBOX_HIT_NONE;
    jbox_hittest(box, view, flags, &code, extra, x, y);
    return code;
}

bool hiddenforview(object *box, object *view) { return jbox_hiddenforview(box, view) != 0; }

} // namespace

extern "C" {

qlong jbox_hiddenforview(object *box, object *view) {
    auto *b = reinterpret_cast<jbox *>(box);
    if (!b || !view)
        return 0;
    if (presents(view))
        return b->b_presentation ? 0 : -1;
    return b->b_hidden && object_attr_getchar(view, gensym("locked")) != 0 ? -1 : 0;
}

} // extern "C"

namespace qor {

void box_geometry_install() {
    GeometryHooks &h = geometry_hooks();
    h.box_rect = box_rect;
    h.box_hittest = hittest;
    h.box_ioplacement = ioplacement;
    h.box_numinlets = jbox_numinlets;
    h.box_numoutlets = jbox_numoutlets;
    h.box_outletcanconnecttoinlet = jbox_outletcanconnecttoinlet;
    h.box_hiddenforview = hiddenforview;
    h.line_bounds = jpatchline_getbounds;
}

} // namespace qor
