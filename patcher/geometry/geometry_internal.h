/*
** patcher/geometry/geometry_internal.h
** What the geometry files share: the view's mode, the rectangle
** attribute it picks, reading a box's rectangle on the fast path, and
** the rectangle tests.
*/
#pragma once

#include "patcher/geometry/geometry_hooks.h"
#include "patcher/patchers/patcher_internal.h"

#include "qor/atom.h"
#include "qor/geometry.h"
#include "qor/symbol.h"

namespace qor {

struct GeometrySymbols {
    symbol *patching_rect = gensym("patching_rect");
    symbol *presentation_rect = gensym("presentation_rect");
    symbol *presentation = gensym("presentation");
    symbol *locked = gensym("locked");
};
const GeometrySymbols &geometry_syms();

bool view_presents(object *view);
bool view_locked(object *view);
/* "presentation_rect" while the view presents, else "patching_rect". */
symbol *rect_attr_for_view(object *view);

/* The box's rectangle of that attribute; false when it has none. */
bool geometry_box_rect(object *box, symbol *attr, qrect *rect);

inline double rect_right(const qrect &r) { return r.x + r.width; }
inline double rect_bottom(const qrect &r) { return r.y + r.height; }
/* Both of positive size and overlapping. */
bool rects_intersect(const qrect &a, const qrect &b);
/* Edges included. */
bool rect_contains(const qrect &r, double x, double y);

/* The object of an atom that holds one, else null. */
inline object *atom_box(const atom *a) {
    return a->a_type == ATOM_OBJ ? static_cast<object *>(a->a_w.w_obj) : nullptr;
}

/* Every box of the patcher, newest first, into a new array. */
bool geometry_allboxes(object *p, qlong *count, atom **boxes);

} // namespace qor
