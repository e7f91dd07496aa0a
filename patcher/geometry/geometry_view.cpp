/*
** patcher/geometry/geometry_view.cpp
** The view's mode as the geometric queries read it, and a box's
** rectangle: straight from the box record when boxes/ offers that,
** else through the rectangle attribute.
*/
#include "patcher/geometry/geometry_internal.h"

#include "patcher/patchers/patcher_object.h"

#include "qor/attr.h"

namespace qor {

// Answers which mode a view is in and which rectangle attribute follows from it, reads a box's
// rectangle, and tests rectangles against each other and against points. A null view counts as
// neither presenting nor locked, so it gets the patching rectangle.
const GeometrySymbols &geometry_syms() {
    static const GeometrySymbols syms;
    return syms;
}

bool view_presents(object *view) {
    return view && object_attr_getchar(view, geometry_syms().presentation) != 0;
}

bool view_locked(object *view) {
    return view && object_attr_getchar(view, geometry_syms().locked) != 0;
}

symbol *rect_attr_for_view(object *view) {
    return view_presents(view) ? geometry_syms().presentation_rect : geometry_syms().patching_rect;
}

bool geometry_box_rect(object *box, symbol *attr, qrect *rect) {
    if (!box)
        return false;
    const GeometrySymbols &s = geometry_syms();
    GeometryHooks &h = geometry_hooks();
    // The hook tells just two rectangles apart, so any other attribute has to go through the
    // attribute layer.
    if (h.box_rect && (attr == s.patching_rect || attr == s.presentation_rect))
        return h.box_rect(box, attr == s.presentation_rect, rect);
    return object_attr_get_rect(box, attr, rect) == QERR_NONE;
}

bool rects_intersect(const qrect &a, const qrect &b) {
    if (a.width <= 0 || a.height <= 0 || b.width <= 0 || b.height <= 0)
        return false;
    // Strict compares: rectangles that merely touch, one ending at x 10 and the other starting
    // there, do not intersect.
    return a.x < rect_right(b) && b.x < rect_right(a) && a.y < rect_bottom(b) &&
           b.y < rect_bottom(a);
}

bool rect_contains(const qrect &r, double x, double y) {
    return x >= r.x && x <= rect_right(r) && y >= r.y && y <= rect_bottom(r);
}

bool geometry_allboxes(object *p, qlong *count, atom **boxes) {
    *count = 0;
    *boxes = nullptr;
    return jpatcher_getboxes(p, count, boxes) == 0;
}

} // namespace qor
