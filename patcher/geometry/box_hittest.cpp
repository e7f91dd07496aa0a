/*
** patcher/geometry/box_hittest.cpp
** What lies under a point: the front-most box whose own hit test
** reports a part, passing over boxes that report nothing, and the first
** patch line near the point.
*/
#include "patcher/geometry/patcher_geometry.h"

#include "patcher/geometry/geometry_internal.h"
#include "patcher/lines/lines_internal.h"
#include "patcher/lines/patcher_lines.h"

#include "qor/message.h"
#include "qor/sysmem.h"

using namespace qor;

namespace {

// Keeps the boxes whose attribute is 0 (negate: is not 0).
void keep_zero(object *p, const char *attr, qlong negate, qlong *count, atom *atoms) {
    // The test atom is a long, and op 0 compares types, so an attribute that reads as a float 0.0
    // does not count as zero. Boxes whose attribute cannot be read are dropped with either negate.
    atom zero;
    atom_setlong(&zero, 0);
    jpatcher_queryattr(p, gensym(attr), 0, negate, 1, &zero, count, atoms);
}

qlong box_part(object *box, object *view, qlong *extra, double x, double y) {
    GeometryHooks &h = geometry_hooks();
    // The hook's answer is used as it is. Without a hook, any point in the box's rectangle for
    // this view counts as part 1, and extra keeps the caller's value.
    if (h.box_hittest)
        return h.box_hittest(box, view, 0, extra, x, y);
    qrect r;
    return geometry_box_rect(box, rect_attr_for_view(view), &r) && rect_contains(r, x, y) ? 1 : 0;
}

} // namespace

extern "C" {

qerr jpatcher_hittest(object *p, object *view, qlong *part, object **box, qlong *extra, double x,
                      double y) {
    jpatcher *xp = patcher_record(p);
    if (!xp || !view)
        return QERR_GENERIC;
    // The outputs are optional and are cleared first, so a miss returns QERR_NONE with zero
    // results.
    if (part)
        *part = 0;
    if (box)
        *box = nullptr;
    if (extra)
        *extra = 0;
    qlong n = 0;
    atom *candidates = nullptr;
    if (!geometry_allboxes(p, &n, &candidates))
        return QERR_GENERIC;
    // The marks record boxes already passed over in this search, so it starts from a cleared set
    // and pops it on the single way out below.
    jpatcher_box_pushtemp(p);
    jpatcher_box_cleartemp(p);
    keep_zero(p, "hidden", 0, &n, candidates);
    keep_zero(p, "ignoreclick", 0, &n, candidates);
    if (xp->bglocked)
        keep_zero(p, "background", 0, &n, candidates);
    if (view_presents(view))
        keep_zero(p, "presentation", 1, &n, candidates);
    // Each turn ends the search or shortens the list. jpatcher_nearestbox also returns boxes that
    // do not contain the point, so a box's own hit test can answer for a point outside its
    // rectangle.
    while (n > 0) {
        object *nearest = nullptr;
        jpatcher_nearestbox(p, view, n, candidates, &nearest, x, y);
        if (!nearest)
            break;
        qlong found_extra = 0;
        if (qlong found = box_part(nearest, view, &found_extra, x, y)) {
            if (part)
                *part = found;
            if (box)
                *box = nearest;
            if (extra)
                *extra = found_extra;
            break;
        }
        // A box that reports nothing must not hide the one below it.
        atom a;
        atom_setobj(&a, nearest);
        jpatcher_box_marktemp(p, 1, &a);
        // The count is the sole sign of progress: if it did not shrink, the same box would be
        // chosen again without end.
        const qlong before = n;
        jpatcher_excludemarkedboxes(p, &n, candidates);
        if (n == before) // boxes that carry no marks cannot be passed over
            break;
    }
    jpatcher_box_poptemp(p);
    sysmem_freeptr(candidates);
    return QERR_NONE;
}

qlong jpatcher_hittestline_cmpfun(object *line, jpatcher_linehit *hit) {
    static symbol *const hittest = gensym("hittest");
    // Once a line is stored, later calls do nothing, so the first hit in line order wins.
    if (hit->line || !line || !my_object_getmethod(line, hittest))
        return 0;
    atom area[4];
    atom_setfloat(area, hit->area.x);
    atom_setfloat(area + 1, hit->area.y);
    atom_setfloat(area + 2, hit->area.width);
    atom_setfloat(area + 3, hit->area.height);
    const auto answer = reinterpret_cast<qlong>(typedmess(line, hittest, 4, area));
    // A negative answer is a miss, while 0 is a valid part; callers must test the line, not the
    // part.
    if (answer < 0)
        return 0;
    hit->line = line;
    hit->part = answer;
    return 1;
}

qerr jpatcher_hittest_line(object *p, object *, object **line, qlong *part, double x, double y) {
    jpatcher *xp = patcher_record(p);
    if (!xp || !line || !part)
        return QERR_GENERIC;
    // The search area is a 5 by 5 square around the point: x 100 gives 98 to 103.
    jpatcher_linehit hit = {{x - 2, y - 2, 5, 5}, nullptr, 0};
    each_line(xp, [&](object *l) { jpatcher_hittestline_cmpfun(l, &hit); });
    *line = hit.line;
    *part = hit.line ? hit.part : 0;
    return QERR_NONE;
}

} // extern "C"
