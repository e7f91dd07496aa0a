/*
** patcher/geometry/line_snapping.cpp
** Snapping a dragged box into a straight patch line: of the lines that
** end at the box without midpoints, the one whose start lies above its
** end within the tolerance, so the box can be dropped in line with it.
*/
#include "patcher/geometry/patcher_geometry.h"

#include "patcher/geometry/geometry_internal.h"
#include "patcher/lines/lines_internal.h"
#include "patcher/lines/patcher_lines.h"

#include "qor/attr.h"

#include <cmath>

using namespace qor;

namespace {

bool ignored(const jpatcher_snapline *s, object *box) {
    for (qlong i = 0; i < s->ignorecount; i++)
        if (atom_box(s->ignore + i) == box)
            return true;
    return false;
}

// Lines the kind leaves alone unless any index will do: kind 3 keeps off
// index 0, kind 1 off the box's last inlet or outlet.
bool passed_over_by_kind(const jpatcher_snapline *s, bool destination, qlong index) {
    if (s->anyindex)
        return false;
    if (s->kind == 3)
        return index == 0;
    if (s->kind == 1)
        return index == (destination ? s->inlets : s->outlets) - 1;
    return false;
}

} // namespace

extern "C" {

void jpatcher_snapobjecttoconnection_checkline(object *line, jpatcher_snapline *s) {
    const LineEnds ends = line_ends_of(line);
    const bool destination = ends.box2 == s->box;
    if (!destination && ends.box1 != s->box)
        return;
    if (object_attr_getlong(line, gensym("nummidpoints")) > 0)
        return;
    const qlong index = destination ? ends.inlet : ends.outlet;
    if (passed_over_by_kind(s, destination, index))
        return;
    if (s->taken) {
        if (index < s->index)
            return;
        if (!destination && s->isdestination)
            return;
    }
    if (ignored(s, destination ? ends.box1 : ends.box2))
        return;
    qpt start, end;
    if (object_attr_getpt(line, gensym("startpoint"), &start) != QERR_NONE ||
        object_attr_getpt(line, gensym("endpoint"), &end) != QERR_NONE)
        return;
    if (!(start.y < end.y) || std::fabs(end.x - start.x) > s->tolerance)
        return;
    s->taken = line;
    s->index = index;
    s->isdestination = destination;
    s->boxend = destination ? end : start;
    s->farend = destination ? start : end;
}

qerr jpatcher_snapobjecttoconnection(object *p, object *box, qlong ignorecount, atom *ignore,
                                     qlong kind, qlong anyindex, double tolerance, qlong *index,
                                     double *boxend_x, double *boxend_y, qlong *isdestination,
                                     double *farend_x, double *farend_y) {
    jpatcher *x = patcher_record(p);
    if (!x || !box || !index || (ignorecount > 0 && !ignore))
        return QERR_GENERIC;
    *index = -1;
    GeometryHooks &h = geometry_hooks();
    jpatcher_snapline s = {};
    s.box = box;
    s.inlets = h.box_numinlets ? h.box_numinlets(box) : 0;
    s.outlets = h.box_numoutlets ? h.box_numoutlets(box) : 0;
    s.ignorecount = ignorecount > 0 ? ignorecount : 0;
    s.ignore = ignore;
    s.kind = kind;
    s.anyindex = anyindex;
    s.tolerance = tolerance;
    s.index = -1;
    each_line(x, [&](object *line) { jpatcher_snapobjecttoconnection_checkline(line, &s); });
    if (!s.taken)
        return QERR_NONE;
    *index = s.index;
    if (isdestination)
        *isdestination = s.isdestination;
    if (boxend_x)
        *boxend_x = s.boxend.x;
    if (boxend_y)
        *boxend_y = s.boxend.y;
    if (farend_x)
        *farend_x = s.farend.x;
    if (farend_y)
        *farend_y = s.farend.y;
    return QERR_NONE;
}

} // extern "C"
