/*
** patcher/geometry/box_snapping.cpp
** Snapping a point to the edges of boxes and to the grid, the nearest
** box to a point and the nearest inlet or outlet that can take a
** connection.
*/
#include "patcher/geometry/patcher_geometry.h"

#include "patcher/geometry/geometry_internal.h"
#include "patcher/lines/patcher_lines.h"

#include "qor/attr.h"
#include "qor/sysmem.h"

#include <cmath>
#include <vector>

using namespace qor;

namespace {

// Starting bound for squared distances, so a box or connection point 100000 units away or more is
// not chosen: 100000 squared is 1e10.
constexpr double FAR_AWAY = 1e10;

// The numbering must agree with snap_to: this picks the filter for an edge and snap_to moves the
// point to that same edge. An unknown kind gives null, which turns snapping off.
jpatcher_selectorfn edge_step(qlong kind) {
    switch (kind) {
    case 1:
        return jpatcher_leftedgeisnearto_selector;
    case 2:
        return jpatcher_topedgeisnearto_selector;
    case 3:
        return jpatcher_rightedgeisnearto_selector;
    case 4:
        return jpatcher_bottomedgeisnearto_selector;
    case 5:
        return jpatcher_vcenterisnearto_selector;
    case 6:
        return jpatcher_hcenterisnearto_selector;
    default:
        return nullptr;
    }
}

// One coordinate changes per kind; the other keeps the pointer's value.
void snap_to(const qrect &r, qlong kind, double *x, double *y) {
    switch (kind) {
    case 1:
        *x = r.x;
        break;
    case 2:
        *y = r.y;
        break;
    case 3:
        *x = rect_right(r);
        break;
    case 4:
        *y = rect_bottom(r);
        break;
    case 5:
        *y = r.y + r.height / 2;
        break;
    case 6:
        *x = r.x + r.width / 2;
        break;
    default:
        break;
    }
}

// Distance from v to a range, 0 inside it or on its ends. For the range 10 to 30, 4 gives 6, 35
// gives 5 and 20 gives 0.
double axis_gap(double v, double low, double high) {
    if (low > v)
        return low - v;
    if (v > high)
        return v - high;
    return 0;
}

// The front-most of the candidates that contain the point, by the
// patcher's z-order sort. Null when none contains it.
object *frontmost_containing(object *p, symbol *attr, qlong count, atom *atoms, double x,
                             double y) {
    // The containing boxes are gathered in a separate array, so sorting them leaves the caller's
    // list in its order.
    std::vector<atom> inside;
    for (qlong i = 0; i < count; i++) {
        qrect r;
        object *box = atom_box(atoms + i);
        if (box && geometry_box_rect(box, attr, &r) && rect_contains(r, x, y))
            inside.push_back(atoms[i]);
    }
    if (inside.empty())
        return nullptr;
    jpatcher_sortboxes_byzorder(p, 1, qlong(inside.size()), inside.data());
    return atom_box(inside.data());
}

} // namespace

extern "C" {

// Works in two stages: a box containing the point wins by z-order, and distance matters only when
// none does. An empty list, or one without usable rectangles, gives a null box and QERR_NONE.
qerr jpatcher_nearestbox(object *p, object *view, qlong count, atom *atoms, object **box, double x,
                         double y) {
    if (!patcher_record(p) || !atoms || !box)
        return QERR_GENERIC;
    *box = nullptr;
    symbol *attr = rect_attr_for_view(view);
    if (object *front = frontmost_containing(p, attr, count, atoms, x, y)) {
        *box = front;
        return QERR_NONE;
    }
    double best = FAR_AWAY;
    for (qlong i = 0; i < count; i++) {
        qrect r;
        object *candidate = atom_box(atoms + i);
        if (!candidate || !geometry_box_rect(candidate, attr, &r))
            continue;
        const double dx = axis_gap(x, r.x, rect_right(r));
        const double dy = axis_gap(y, r.y, rect_bottom(r));
        // The squared distance is enough for ranking and saves the square root: gaps of 3 and 4
        // give 25. On a tie the earlier candidate stays.
        const double distance = dx * dx + dy * dy;
        if (distance < best) {
            best = distance;
            *box = candidate;
        }
    }
    return QERR_NONE;
}

// Returns the box snapped to, or null with x and y unchanged.
object *jpatcher_snappointtoobject(object *p, object *view, double *x, double *y, qlong count,
                                   atom *atoms, double tolerance, qlong excount, atom *exclude,
                                   qlong kind) {
    if (!patcher_record(p) || !x || !y)
        return nullptr;
    qlong n = 0;
    atom *candidates = nullptr;
    // The filters below compact their list in place, so the caller's atoms are copied first.
    // Either branch leaves an array owned here, which is freed once at the end.
    if (count > 0 && atoms) {
        if (atom_copyargv(count, atoms, &candidates) != QERR_NONE)
            return nullptr;
        n = count;
    } else if (!geometry_allboxes(p, &n, &candidates)) {
        return nullptr;
    }
    object *found = nullptr;
    jpatcher_selectorfn step = edge_step(kind);
    symbol *attr = rect_attr_for_view(view);
    if (n > 0 && step) {
        // The exclusion runs first so that an excluded box, such as one being dragged, cannot
        // become its own snap target.
        jpatcher_excludeboxes(p, excount, exclude, &n, candidates);
        // Without a view there is no visible area to keep to.
        qrect visible;
        if (view && object_attr_get_rect(view, gensym("visiblecanvasrect"), &visible) == QERR_NONE)
            jpatcher_rectintersectsboxrect(p, &visible, attr, &n, candidates);
        jpatcher_edgecontext edge = {attr, *x, *y, tolerance};
        // Leaves the boxes whose chosen edge is within the tolerance; the patcher was checked
        // above, so the loop is called directly.
        jpatcher_apply_selector(nullptr, step, &edge, &n, candidates);
        qrect r;
        // Among the remaining boxes the nearest whole box wins, not the one with the closest edge.
        // x and y must still hold the original point here, as snap_to overwrites one of them.
        if (n > 0 && jpatcher_nearestbox(p, view, n, candidates, &found, *x, *y) == QERR_NONE &&
            found && geometry_box_rect(found, attr, &r))
            snap_to(r, kind, x, y);
    }
    sysmem_freeptr(candidates);
    return found;
}

// Finds the closest inlet or outlet among the candidates. The outputs are reset before the search,
// so a null box with index -1 and a QERR_NONE result means nothing fitted.
qerr jpatcher_nearestconnectableio(object *p, object *view, object *other, qlong index,
                                   qlong outlets, qlong inlets, double x, double y, qlong count,
                                   atom *atoms, object **box, qlong *ioindex, qlong *isinlet) {
    if (!patcher_record(p) || !atoms || !box || !ioindex || !isinlet)
        return QERR_GENERIC;
    *box = nullptr;
    *ioindex = -1;
    *isinlet = 0;
    GeometryHooks &h = geometry_hooks();
    if (!h.box_ioplacement)
        return QERR_NONE;
    symbol *attr = rect_attr_for_view(view);
    double best = FAR_AWAY;
    auto consider = [&](object *candidate, const qrect &r, qlong k, bool inlet) {
        if (other) {
            // For an inlet the candidate receives from outlet index of the other box; for an
            // outlet the candidate's k feeds the other box's inlet index. Without the connection
            // hook nothing qualifies while other is given.
            const bool joins = h.box_outletcanconnecttoinlet &&
                               (inlet ? h.box_outletcanconnecttoinlet(candidate, other, index, k)
                                      : h.box_outletcanconnecttoinlet(other, candidate, k, index));
            if (!joins)
                return;
        }
        qrect io;
        if (h.box_ioplacement(candidate, view, k, &io, inlet ? 0 : 1) != QERR_NONE)
            return;
        // The placement is relative to the box, so the box's origin is added before taking the
        // centre. With the box at 100, an offset of 10 and a width of 8, the centre is 114; a
        // pointer at 110 gives a dx of 4.
        const double dx = r.x + io.x + io.width / 2 - x;
        const double dy = r.y + io.y + io.height / 2 - y;
        const double distance = dx * dx + dy * dy;
        if (distance < best) {
            best = distance;
            *box = candidate;
            *ioindex = k;
            *isinlet = inlet ? 1 : 0;
        }
    };
    for (qlong i = 0; i < count; i++) {
        object *candidate = atom_box(atoms + i);
        qrect r;
        if (!candidate || candidate == other || !geometry_box_rect(candidate, attr, &r))
            continue;
        // A side that was not asked for, or has no counting hook, counts as 0 and its loop is
        // skipped.
        const qlong nout = outlets && h.box_numoutlets ? h.box_numoutlets(candidate) : 0;
        // Outlets are tried before inlets, and only a smaller distance replaces the choice, so an
        // outlet wins a tie within a box.
        for (qlong k = 0; k < nout; k++)
            consider(candidate, r, k, false);
        const qlong nin = inlets && h.box_numinlets ? h.box_numinlets(candidate) : 0;
        for (qlong k = 0; k < nin; k++)
            consider(candidate, r, k, true);
    }
    return QERR_NONE;
}

qerr jpatcher_nearestinlet(object *p, object *view, qlong count, atom *atoms, object **box,
                           qlong *index, double x, double y) {
    qlong isinlet = 0;
    // With a null other the connection test is skipped and the index of 0 is not used; any inlet
    // qualifies. isinlet exists only because the callee requires the pointer.
    return jpatcher_nearestconnectableio(p, view, nullptr, 0, 0, 1, x, y, count, atoms, box, index,
                                         &isinlet);
}

qerr jpatcher_nearestoutlet(object *p, object *view, qlong count, atom *atoms, object **box,
                            qlong *index, double x, double y) {
    qlong isinlet = 0;
    // The same search with the outlets and inlets flags exchanged.
    return jpatcher_nearestconnectableio(p, view, nullptr, 0, 1, 0, x, y, count, atoms, box, index,
                                         &isinlet);
}

void jpatcher_snappointtogrid(object *p, double *x, double *y) {
    jpatcher *xp = patcher_record(p);
    if (!xp)
        return;
    // Either pointer may be null to snap a single axis.
    double *coordinates[2] = {x, y};
    for (int axis = 0; axis < 2; axis++) {
        const double step = xp->gridsize[axis];
        double *v = coordinates[axis];
        // A step that is not positive leaves the axis alone, which also keeps zero out of fmod.
        // With a step of 15, 22 becomes 29.5 and loses 14.5 to give 15, while -23 becomes -30.5
        // and ends at -30.
        if (!v || !(step > 0))
            continue;
        // Halves go away from zero: a half step is added to a positive
        // value and taken from any other before the truncating remainder
        // is removed.
        const double shifted = *v > 0 ? *v + step / 2 : *v - step / 2;
        *v = shifted - std::fmod(shifted, step);
    }
}

} // extern "C"
