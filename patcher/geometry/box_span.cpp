/*
** patcher/geometry/box_span.cpp
** The rectangle a set of boxes covers with the lines that join them, and
** the rectangle of the patcher's window.
*/
#include "patcher/geometry/patcher_geometry.h"

#include "patcher/geometry/geometry_internal.h"
#include "patcher/lines/patcher_lines.h"
#include "patcher/patchers/patcher_object.h"

#include "qor/attr.h"
#include "qor/linklist.h"
#include "qor/message.h"
#include "qor/sysmem.h"

#include <algorithm>

using namespace qor;

namespace {

// Computes bounding rectangles by growing a span of four edges over box rectangles and line
// bounds, then turning the edges into origin and size. The full span first covers the boxes the
// view shows, then adds the lines joining them unless the view presents. The window rectangle is
// separate: it comes from one of the patcher's views, or from the stored default when none
// qualifies.
struct Span {
    // The edges start inside out, so the first rectangle replaces all four.
    double left = 1e10, top = 1e10, right = -1e10, bottom = -1e10;
    bool any = false;
    void widen(const qrect &r) {
        left = std::min(left, r.x);
        top = std::min(top, r.y);
        right = std::max(right, rect_right(r));
        bottom = std::max(bottom, rect_bottom(r));
        any = true;
    }
};

bool hidden_for(object *box, object *view) {
    GeometryHooks &h = geometry_hooks();
    return view && h.box_hiddenforview && h.box_hiddenforview(box, view);
}

void widen_by_lines(object *p, object *view, qlong count, atom *boxes, Span &span) {
    GeometryHooks &h = geometry_hooks();
    qlong n = 0;
    atom *lines = nullptr;
    // The hook is tested first, so no line array is fetched when nothing could measure it.
    if (!h.line_bounds || jpatcher_getfullyconnectedlines(p, count, boxes, &n, &lines) != 0)
        return;
    // Hidden lines are left out only in a locked view; while unlocked they still widen the span.
    const bool locked = view_locked(view);
    for (qlong i = 0; i < n; i++) {
        object *line = atom_box(lines + i);
        qrect r;
        if (!line || (locked && object_attr_getchar(line, gensym("hidden"))))
            continue;
        if (h.line_bounds(line, &r) == QERR_NONE)
            span.widen(r);
    }
    sysmem_freeptr(lines);
}

} // namespace

extern "C" {

qerr jpatcher_boxrectspan(object *view, symbol *rectname, qlong count, atom *atoms, qrect *rect) {
    if (!rect || !rectname)
        return QERR_GENERIC;
    // Boxes (10, 20, 30, 40) and (50, 10, 20, 20) give edges 10, 10, 70 and 60, so the answer is
    // (10, 10, 60, 50). *rect is written only on success.
    Span span;
    for (qlong i = 0; atoms && i < count; i++) {
        object *box = atom_box(atoms + i);
        qrect r;
        if (box && !hidden_for(box, view) && geometry_box_rect(box, rectname, &r))
            span.widen(r);
    }
    if (!span.any)
        return QERR_GENERIC;
    *rect = {span.left, span.top, span.right - span.left, span.bottom - span.top};
    return QERR_NONE;
}

qerr jpatcher_boxspan(object *p, object *view, qlong count, atom *atoms, qrect *rect) {
    if (!patcher_record(p) || !rect)
        return QERR_GENERIC;
    *rect = {0, 0, 0, 0};
    atom *all = nullptr;
    // all stays null when the caller gave the boxes, so the free at the end never touches the
    // caller's array.
    if (count <= 0 || !atoms) {
        if (jpatcher_getboxes(p, &count, &all) != 0)
            return QERR_GENERIC;
        atoms = all;
    }
    if (count == 0)
        return QERR_NONE;
    Span span;
    qrect boxes;
    // When no box counts, the span is reset to zero; the inside-out start would otherwise give a
    // width of -2e10.
    if (jpatcher_boxrectspan(view, rect_attr_for_view(view), count, atoms, &boxes) == QERR_NONE)
        span.widen(boxes);
    else
        span = Span{0, 0, 0, 0, false};
    if (!view_presents(view))
        widen_by_lines(p, view, count, atoms, span);
    *rect = {span.left, span.top, span.right - span.left, span.bottom - span.top};
    sysmem_freeptr(all);
    return QERR_NONE;
}

qerr jpatcher_getrect_imp(object *p, qrect *rect, qlong save) {
    jpatcher *x = patcher_record(p);
    if (!x || !rect)
        return QERR_GENERIC;
    symbol *getholder = gensym("getholder");
    // The first view that answers a holder decides, and its error, if any, is returned without
    // trying the next view.
    for (linklist_element *e = x->p_views ? x->p_views->l_head : nullptr; e; e = e->next) {
        auto *view = static_cast<object *>(e->item);
        object *holder = nullptr;
        if (!view || !my_object_getmethod(view, getholder))
            continue;
        object_method(view, getholder, &holder);
        if (!holder)
            continue;
        // The rectangle to save leaves the zoom out; a view that keeps
        // none apart answers its rectangle.
        if (save && my_object_getmethod(view, gensym("getsaverect"))) {
            object_method(view, gensym("getsaverect"), rect);
            return QERR_NONE;
        }
        return object_attr_get_rect(view, gensym("rect"), rect);
    }
    *rect = {x->defrect[0], x->defrect[1], x->defrect[2], x->defrect[3]};
    return QERR_NONE;
}

} // extern "C"
