/*
** boxes/lines/patchline_route.cpp
** Routing a patch line around the other boxes: a grid search over cells
** of 3 x 3 canvas units from one row below the outlet to one row above
** the inlet, priced by the line itself ("movementcost"), whose corners
** become the midpoints. A search that fails or runs out of time leaves
** the fixed two- or four-point layout ("lineup") instead, so a line
** always ends up with midpoints.
*/
#include "boxes/lines/astar.h"
#include "boxes/lines/patchline_obstacles.h"
#include "boxes/lines/patchline_internal.h"
#include "boxes/lines/patchline_shape.h"

#include "core/classes/class_record.h"
#include "core/utilities/c_edge.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/jbox.h"
#include "qor/jgraphics.h"
#include "qor/patcher.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cmath>
#include <memory>
#include <vector>

namespace {

using qor::line_rec;

constexpr qlong kCell = 3;
constexpr qlong kRouteTimeLimit = 1500;
constexpr qlong kMargin = 10;

using IntRect = qor::RouteRect;

// What the line's cost method reads while a route is searched: the
// rectangles, and the index the search prices each cell with (built once
// per route, since a search prices tens of thousands of cells).
struct RouteData {
    std::vector<IntRect> obstacles;
    std::vector<IntRect> margins;
    std::unique_ptr<qor::ObstacleIndex> index;
};

qrect box_rect(object *box) {
    qrect r = {0, 0, 0, 0};
    jbox_get_patching_rect(box, &r);
    return r;
}

// Boxes that enclose the source or the destination (panels behind the
// line) are no obstacles; everything else is, the two ends included.
void build_route_data(jpatchline *x, RouteData &data) {
    const qrect src = box_rect(x->l_box1);
    const qrect dst = box_rect(x->l_box2);
    for (object *b = jpatcher_get_firstobject(x->l_patcher); b; b = jbox_get_nextobject(b)) {
        const qrect r = box_rect(b);
        if (b != x->l_box1 && jgraphics_rectcontainsrect(&r, &src))
            continue;
        if (b != x->l_box2 && jgraphics_rectcontainsrect(&r, &dst))
            continue;
        const IntRect o = {qlong(r.x), qlong(r.y), qlong(r.width), qlong(r.height)};
        if (o.w > 0 && o.h > 0)
            data.obstacles.push_back(o);
        const IntRect m = {o.x - kMargin, o.y - kMargin, std::max<qlong>(o.w + 2 * kMargin, 0),
                           std::max<qlong>(o.h + 2 * kMargin, 0)};
        if (m.w != 0 && m.h != 0)
            data.margins.push_back(m);
    }
    data.index = std::make_unique<qor::ObstacleIndex>(data.obstacles, data.margins, kCell);
}

void set_midpoints(object *line, const std::vector<double> &values) {
    std::vector<atom> atoms(values.size());
    for (size_t i = 0; i < values.size(); i++)
        atom_setfloat(&atoms[i], values[i]);
    object_attr_setvalueof(line, gensym("midpoints"), qlong(atoms.size()), atoms.data());
}

// The path's corners on the canvas, the ends at the outlet's and inlet's
// exact x.
std::vector<double> corners(const qlong *cells, qlong n, double sx, double ex) {
    std::vector<qlong> one;
    if (n == 1) {
        one = {cells[0], cells[1], cells[0], cells[1]};
        cells = one.data();
        n = 2;
    }
    auto cx = [&](qlong k) { return cells[2 * k]; };
    auto cy = [&](qlong k) { return cells[2 * k + 1]; };
    std::vector<double> pts = {double(kCell * cx(0)), double(kCell * cy(0))};
    for (qlong k = 1; k + 1 < n; k++) {
        const bool turn = cx(k) - cx(k - 1) != cx(k + 1) - cx(k) ||
                          cy(k) - cy(k - 1) != cy(k + 1) - cy(k);
        if (turn) {
            pts.push_back(double(kCell * cx(k)));
            pts.push_back(double(kCell * cy(k)));
        }
    }
    pts.push_back(double(kCell * cx(n - 1)));
    pts.push_back(double(kCell * cy(n - 1)));
    if (pts.size() == 4) {
        pts[3] = pts[1];
    } else {
        const size_t m = pts.size();
        if (pts[m - 2] == pts[m - 4])
            pts.resize(m - 2);
        if (pts.size() >= 4 && pts[0] == pts[2])
            pts.erase(pts.begin(), pts.begin() + 2);
    }
    pts[0] = sx;
    pts[pts.size() - 2] = ex;
    return pts;
}

qlong msg_route(object *line) { return jpatchline_route(line); }
qlong msg_lineup(object *line) { return jpatchline_lineup(line); }

} // namespace

extern "C" {

qlong jpatchline_lineup(object *line) {
    double sx = 0, sy = 0, ex = 0, ey = 0;
    jpatchline_getstartpoint(line, &sx, &sy);
    jpatchline_getendpoint(line, &ex, &ey);
    if (ey > sy) {
        const double m = (sy + ey) / 2;
        set_midpoints(line, {sx, m, ex, m});
    } else {
        const double c = (sx + ex) / 2;
        set_midpoints(line, {sx, sy + kMargin, c, sy + kMargin, c, ey - kMargin, ex, ey - kMargin});
    }
    return 0;
}

qlong jpatchline_movementcost(object *line, t_astar *search, t_astarnode *node, qlong x, qlong y,
                              qlong direction) {
    qlong c = astar_movementcost(search, node, x, y, direction);
    if (direction != node->direction || !node->parent)
        c *= 2;
    if (x < 0 || y < 0)
        return c * 10;
    const auto *data = static_cast<const RouteData *>(line_rec(line)->l_routedata);
    if (!data || !data->index)
        return c;
    return c * data->index->weight(x, y);
}

qlong jpatchline_route(object *line) {
    jpatchline *x = line_rec(line);
    if (!x->l_box1 || !x->l_box2 || !x->l_patcher)
        return jpatchline_lineup(line), -1;
    double sx = 0, sy = 0, ex = 0, ey = 0;
    jpatchline_getstartpoint(line, &sx, &sy);
    jpatchline_getendpoint(line, &ex, &ey);
    RouteData data;
    const bool built = qor::edge([&] { build_route_data(x, data); });
    t_astar *search = built ? astar_new(line, kRouteTimeLimit) : nullptr;
    if (!search)
        return jpatchline_lineup(line), -1;
    astar_setorthogonal(search, 1);
    x->l_routedata = &data;
    const qlong found = astar_process(search, qlong(sx) / kCell, qlong(sy) / kCell + 1,
                                      qlong(ex) / kCell, qlong(ey) / kCell - 1);
    x->l_routedata = nullptr;
    qlong count = 0;
    qlong *cells = nullptr;
    if (found == 0)
        astar_getpath(search, &count, &cells);
    astar_free(search);
    if (count == 0) {
        jpatchline_lineup(line);
        return -1;
    }
    set_midpoints(line, corners(cells, count, sx, ex));
    sysmem_freeptr(cells);
    return 0;
}

} // extern "C"

namespace qor {

void patchline_route_methods(qorclass *c) {
    class_addmethod(c, as_method(msg_route), "route", 0);
    class_addmethod(c, as_method(msg_lineup), "lineup", 0);
    class_addmethod(c, as_method(jpatchline_movementcost), "movementcost", ATOM_CANT, 0);
}

} // namespace qor
