/*
** graphics/path/path_measure.cpp
** Reading the current path back: its current point, its extents and the
** hit tests, each answered in user space. Extents come from the path
** flattened at the measuring tolerance, so curves count by the segments
** that stand for them rather than by their control points.
*/
#include "graphics/context/context_record.h"
#include "graphics/path/path_record.h"
#include "core/utilities/c_edge.h"

#include <algorithm>

namespace {

// The extents of nothing: an empty box that any point enlarges.
constexpr float empty_low = 1e9f, empty_high = -1e9f;

void give(double *out, double value) {
    if (out)
        *out = value;
}

} // namespace

extern "C" {

void jgraphics_get_current_point(t_jgraphics *g, double *x, double *y) {
    if (!g)
        return;
    juce::Point<float> p = g->path.getCurrentPosition();
    double px = p.x, py = p.y;
    g->state->inverse.transformPoint(px, py);
    give(x, px);
    give(y, py);
}

void jgraphics_fill_extents(t_jgraphics *g, double *x1, double *y1, double *x2, double *y2) {
    if (!g)
        return;
    float left = empty_low, top = empty_low, right = empty_high, bottom = empty_high;
    qor::edge([&] {
        juce::PathFlatteningIterator it(g->path, {}, qor::PATH_MEASURE_TOLERANCE);
        while (it.next()) {
            left = std::min({left, it.x1, it.x2});
            right = std::max({right, it.x1, it.x2});
            top = std::min({top, it.y1, it.y2});
            bottom = std::max({bottom, it.y1, it.y2});
        }
    });
    double ax = left, ay = top, bx = right, by = bottom;
    g->state->inverse.transformPoint(ax, ay);
    g->state->inverse.transformPoint(bx, by);
    give(x1, ax);
    give(y1, ay);
    give(x2, bx);
    give(y2, by);
}

int jgraphics_in_fill(t_jgraphics *g, double x, double y) {
    if (!g)
        return 0;
    const juce::Point<float> p = qor::context_to_path(g, x, y);
    return qor::edge(0, [&] { return g->path.contains(p, qor::PATH_HIT_TOLERANCE) ? 1 : 0; });
}

int jgraphics_path_intersects_line(t_jgraphics *g, double x1, double y1, double x2, double y2) {
    if (!g)
        return 0;
    const juce::Line<float> line(qor::context_to_path(g, x1, y1), qor::context_to_path(g, x2, y2));
    return qor::edge(0, [&] { return g->path.intersectsLine(line, qor::PATH_HIT_TOLERANCE) ? 1 : 0; });
}

t_jpath *jgraphics_copy_path(t_jgraphics *g) {
    if (!g)
        return nullptr;
    return qor::edge(nullptr, [g] { return qor::path_handle(g->path); });
}

} // extern "C"
