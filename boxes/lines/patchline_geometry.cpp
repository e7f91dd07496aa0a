/*
** boxes/lines/patchline_geometry.cpp
** A patch line's path as straight segments from its start through its
** midpoints to its end: the bounds of that path, and which segment meets
** a small rectangle around the pointer.
*/
#include "boxes/base/jbox_geometry.h"

#include "boxes/lines/patchline_record.h"

#include "qor/attr.h"
#include "qor/symbol.h"

#include <algorithm>
#include <vector>

namespace {

std::vector<qpt> path_of(object *line) {
    std::vector<qpt> path;
    qpt start, end;
    if (object_attr_getpt(line, gensym("startpoint"), &start) != QERR_NONE ||
        object_attr_getpt(line, gensym("endpoint"), &end) != QERR_NONE)
        return path;
    auto *l = reinterpret_cast<jpatchline *>(line);
    path.push_back(start);
    for (qlong i = 0; i + 1 < l->l_midpointvalues; i += 2)
        path.push_back({l->l_midpoints[i], l->l_midpoints[i + 1]});
    path.push_back(end);
    return path;
}

// Clips the segment to the rectangle (Liang-Barsky); true when any of it
// is left.
bool segment_meets(const qpt &a, const qpt &b, const qrect &r) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x - r.x, r.x + r.width - a.x, a.y - r.y, r.y + r.height - a.y};
    double t0 = 0, t1 = 1;
    for (int i = 0; i < 4; i++) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    return true;
}

} // namespace

extern "C" {

qerr jpatchline_getbounds(object *line, qrect *rect) {
    if (!line || !rect)
        return QERR_GENERIC;
    const std::vector<qpt> path = path_of(line);
    if (path.empty())
        return QERR_GENERIC;
    double left = path[0].x, right = left, top = path[0].y, bottom = top;
    for (const qpt &pt : path) {
        left = std::min(left, pt.x);
        right = std::max(right, pt.x);
        top = std::min(top, pt.y);
        bottom = std::max(bottom, pt.y);
    }
    *rect = {left, top, right - left, bottom - top};
    return QERR_NONE;
}

void *jpatchline_hittest(object *line, double x, double y, double width, double height) {
    const std::vector<qpt> path = path_of(line);
    const qrect area = {x, y, width, height};
    for (size_t i = 0; i + 1 < path.size(); i++)
        if (segment_meets(path[i], path[i + 1], area))
            return reinterpret_cast<void *>(static_cast<qlong>(i));
    return reinterpret_cast<void *>(qlong{-1});
}

} // extern "C"
