/*
** patcher/geometry/box_neighbors.cpp
** The boxes nearest below a box, that a new box would most likely be
** connected to: a fixed number of slots, each candidate replacing the
** farthest kept one.
*/
#include "patcher/geometry/patcher_geometry.h"

#include "patcher/geometry/geometry_internal.h"

#include "qor/jbox.h"
#include "qor/object.h"

#include <cmath>
#include <vector>

using namespace qor;

namespace {

// A null list excludes nothing. No length is passed, so a list must carry its own terminator.
bool excluded_class(symbol **excluded, object *box) {
    if (!excluded)
        return false;
    symbol *name = jbox_get_qorclass(box);
    for (symbol **s = excluded; *s && *s != gensym(""); s++)
        if (*s == name)
            return true;
    return false;
}

} // namespace

extern "C" {

// Offers one candidate to the fixed slots. n->kept counts the filled ones, and slots and distances
// share their indexes, so both must change together.
void jpatcher_getneighbors_iterfun(object *candidate, jpatcher_neighbors *n) {
    if (!candidate || candidate == n->box)
        return;
    GeometryHooks &h = geometry_hooks();
    // Without the hook each box counts as having no inlets and passes only when bit 0 of flags is
    // set.
    const qlong inlets = h.box_numinlets ? h.box_numinlets(candidate) : 0;
    if (inlets == 0 && !(n->flags & 1))
        return;
    if (excluded_class(n->excluded, candidate))
        return;
    qrect r;
    if (!geometry_box_rect(candidate, geometry_syms().patching_rect, &r))
        return;
    // The distance adds the vertical and horizontal gaps from the candidate's top centre to the
    // reference point. For a reference of (120,70), a box at (100,90) of width 60 scores 20 + 10 =
    // 30.
    const double distance = std::fabs(r.y - n->ref.y) + std::fabs(r.x + r.width / 2 - n->ref.x);
    if (n->kept < n->maxcount) {
        atom_setobj(n->slots + n->kept, candidate);
        n->distances[n->kept++] = distance;
        return;
    }
    qlong farthest = -1;
    for (qlong i = 0; i < n->kept; i++)
        if (farthest < 0 || n->distances[i] > n->distances[farthest])
            farthest = i;
    // Ties keep the earlier box. With 30, 80 and 50 kept, a new 60 replaces the 80, but a new 80
    // changes nothing.
    if (farthest >= 0 && n->distances[farthest] > distance) {
        atom_setobj(n->slots + farthest, candidate);
        n->distances[farthest] = distance;
    }
}

qerr jpatcher_getneighbors(object *p, object *box, qlong flags, qlong maxcount, symbol **excluded,
                           qlong *count, atom **boxes) {
    jpatcher *x = patcher_record(p);
    if (!x || !box || !count || !boxes)
        return QERR_GENERIC;
    *count = 0;
    *boxes = nullptr;
    qrect r;
    if (maxcount <= 0 || !x->p_boxes || !geometry_box_rect(box, geometry_syms().patching_rect, &r))
        return QERR_NONE;
    std::vector<atom> slots(static_cast<size_t>(maxcount));
    std::vector<double> distances(static_cast<size_t>(maxcount));
    // The reference point is the bottom centre of the box. Both vectors have maxcount entries, the
    // limit the iteration function fills up to.
    jpatcher_neighbors n = {
        box, flags,        maxcount,        excluded, {r.x + r.width / 2, rect_bottom(r)},
        0,   slots.data(), distances.data()};
    for (linklist_element *e = x->p_boxes->l_head; e; e = e->next)
        jpatcher_getneighbors_iterfun(static_cast<object *>(e->item), &n);
    if (n.kept == 0)
        return QERR_NONE;
    // The slots die with this function, so the result is a copy. The count is set only after that
    // succeeds. The boxes come in slot order, not sorted by distance.
    if (atom_copyargv(n.kept, slots.data(), boxes) != QERR_NONE)
        return QERR_OUTOFMEM;
    *count = n.kept;
    return QERR_NONE;
}

} // extern "C"
