/*
** patcher/geometry/box_navigation.cpp
** Where the arrow keys move the selection: the next box in a direction,
** preferring boxes in line with the one left over nearer ones off to the
** side; and whether a patcher sits inside a box of some class.
*/
#include "patcher/geometry/patcher_geometry.h"

#include "patcher/geometry/geometry_internal.h"
#include "patcher/patchers/patcher_object.h"

#include "qor/jbox.h"
#include "qor/object.h"
#include "qor/sysmem.h"

#include <cmath>

using namespace qor;

namespace {

// c overlaps f along one axis unless both of c's edges lie outside f's
// extent and c does not span it.
bool overlaps(double cl, double cr, double fl, double fr) {
    const bool left_out = cl < fl || cl > fr;
    const bool right_out = cr < fl || cr > fr;
    const bool spans = cl <= fl && cr >= fr;
    return !(left_out && right_out && !spans);
}

// The primary distance P and side offset S of c from f in a direction;
// false for a direction the arrow keys do not give.
bool distances(qlong direction, const qrect &f, const qrect &c, double *primary, double *side) {
    const bool horizontal = overlaps(c.x, rect_right(c), f.x, rect_right(f));
    const bool vertical = overlaps(c.y, rect_bottom(c), f.y, rect_bottom(f));
    switch (direction) {
    case 1:
        *primary = f.y - rect_bottom(c);
        if (*primary < 0)
            *primary = f.y - c.y;
        *side = horizontal ? 0 : std::fabs(f.x - c.x);
        return true;
    case 2:
        *primary = c.y - rect_bottom(f);
        if (*primary < 0)
            *primary = rect_bottom(c) - rect_bottom(f);
        *side = horizontal ? 0 : std::fabs(f.x - c.x);
        return true;
    case 3:
        *primary = f.x - rect_right(c);
        if (*primary < 0)
            *primary = f.x - c.x;
        *side = vertical ? 0 : std::fabs(f.y - c.y);
        return true;
    case 4:
        *primary = c.x - rect_right(f);
        if (*primary < 0)
            *primary = rect_right(c) - rect_right(f);
        *side = vertical ? 0 : std::fabs(f.y - c.y);
        return true;
    default:
        return false;
    }
}

bool has_class(object *box, symbol *classname) {
    return box && (object_classname(box) == classname || jbox_get_qorclass(box) == classname);
}

} // namespace

extern "C" {

qerr jpatcher_findnextbox(object *p, object *view, object *from, qlong direction, qlong count,
                          atom *atoms, object **next) {
    if (!patcher_record(p) || !from || !next)
        return QERR_GENERIC;
    *next = nullptr;
    symbol *attr = rect_attr_for_view(view);
    qrect f;
    if (!geometry_box_rect(from, attr, &f))
        return QERR_NONE;
    atom *all = nullptr;
    if (count <= 0 || !atoms) {
        if (!geometry_allboxes(p, &count, &all))
            return QERR_GENERIC;
        atoms = all;
    }
    double chosen_p = 0, chosen_s = 0;
    for (qlong i = 0; i < count; i++) {
        object *c = atom_box(atoms + i);
        qrect r;
        double primary, side;
        if (!c || c == from || !geometry_box_rect(c, attr, &r) ||
            !distances(direction, f, r, &primary, &side) || !(primary > 0))
            continue;
        bool take;
        if (!*next)
            take = true;
        else if ((side == 0) != (chosen_s == 0))
            take = side == 0;
        else
            take = primary <= chosen_p;
        if (take) {
            *next = c;
            chosen_p = primary;
            chosen_s = side;
        }
    }
    sysmem_freeptr(all);
    return QERR_NONE;
}

qlong jpatcher_containedwithin(object *p, symbol *classname, qlong nearestonly) {
    if (!classname)
        return 0;
    for (jpatcher *x = patcher_record(p); x;
         x = patcher_record(jpatcher_getparentpatcher(&x->p_ob))) {
        if (has_class(x->box, classname))
            return 1;
        if (nearestonly)
            return 0;
    }
    return 0;
}

} // extern "C"
