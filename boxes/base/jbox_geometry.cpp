/*
** boxes/base/jbox_geometry.cpp
** What lies under a point on a box, which boxes a view hides and which
** outlets and inlets can be joined, handed to the patcher's geometric
** queries through their hook table (the joining rules themselves live
** in jbox_connect.cpp).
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

bool inside(const qrect &r, double x, double y) {
    return x >= r.x && x <= r.x + r.width && y >= r.y && y <= r.y + r.height;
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

// The outlet or inlet of the kind under the point, by index.
bool iolet_at(object *box, const qrect &r, bool outlet, double x, double y, qlong *index) {
    const qlong n = outlet ? jbox_numoutlets(box) : jbox_numinlets(box);
    for (qlong k = 0; k < n; k++) {
        qrect io;
        if (jbox_ioplacement(box, nullptr, k, &io, nullptr, outlet ? 1 : 0) != QERR_NONE)
            continue;
        io.x += r.x;
        io.y += r.y;
        if (inside(io, x, y)) {
            *index = k;
            return true;
        }
    }
    return false;
}

qerr ioplacement(object *box, object *view, qlong index, qrect *rect, qlong outlet) {
    return jbox_ioplacement(box, view, index, rect, nullptr, outlet);
}

} // namespace

extern "C" {

qlong jbox_hittest(object *box, object *view, qlong, qlong *extra, double x, double y) {
    if (extra)
        *extra = 0;
    if (!box)
        return JBOX_HIT_NONE;
    static symbol *const hittest = gensym("hittest");
    if (my_object_getmethod(box, hittest)) {
        const qpt pt = {x, y};
        qlong own_extra = 0;
        auto part = reinterpret_cast<qlong>(object_method(box, hittest, view, &pt, &own_extra));
        if (extra)
            *extra = own_extra;
        return part;
    }
    qrect r;
    if (!box_rect(box, presents(view), &r) || !inside(r, x, y))
        return JBOX_HIT_NONE;
    qlong index = 0;
    if (!presents(view)) {
        if (iolet_at(box, r, true, x, y, &index)) {
            if (extra)
                *extra = index;
            return JBOX_HIT_OUTLET;
        }
        if (iolet_at(box, r, false, x, y, &index)) {
            if (extra)
                *extra = index;
            return JBOX_HIT_INLET;
        }
    }
    return JBOX_HIT_BODY;
}

bool jbox_hiddenforview(object *box, object *view) {
    auto *b = reinterpret_cast<jbox *>(box);
    if (!b || !view)
        return false;
    if (presents(view))
        return !b->b_presentation;
    return b->b_hidden && object_attr_getchar(view, gensym("locked")) != 0;
}

} // extern "C"

namespace qor {

void box_geometry_install() {
    GeometryHooks &h = geometry_hooks();
    h.box_rect = box_rect;
    h.box_hittest = jbox_hittest;
    h.box_ioplacement = ioplacement;
    h.box_numinlets = jbox_numinlets;
    h.box_numoutlets = jbox_numoutlets;
    h.box_outletcanconnecttoinlet = jbox_outletcanconnecttoinlet;
    h.box_hiddenforview = jbox_hiddenforview;
    h.line_bounds = jpatchline_getbounds;
}

} // namespace qor
