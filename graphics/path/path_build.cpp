/*
** graphics/path/path_build.cpp
** Adding points, lines, curves and plain shapes to the current path. The
** path is kept in path space, so every user point is mapped through the
** user matrix on its way in; only jgraphics_oval puts its coordinates in
** as they are given.
*/
#include "graphics/context/context_record.h"
#include "graphics/path/path_record.h"
#include "core/utilities/c_edge.h"

#include <algorithm>

namespace {

// The matrix is applied as the point is added, so a later change of the user matrix leaves the
// points already in the path where they are.
juce::Point<float> in(const t_jgraphics *g, double x, double y) { return qor::context_to_path(g, x, y); }

// The current point in user space.
void current(t_jgraphics *g, double &x, double &y) {
    // This reads the path's last position back through the state's inverse matrix. It writes
    // nothing for a null g, so callers test g first or x and y would stay unset.
    jgraphics_get_current_point(g, &x, &y);
}

} // namespace

extern "C" {

void jgraphics_new_path(t_jgraphics *g) {
    if (g)
        g->path.clear();
}

void jgraphics_move_to(t_jgraphics *g, double x, double y) {
    if (g)
        qor::edge([&] { g->path.startNewSubPath(in(g, x, y)); });
}

void jgraphics_line_to(t_jgraphics *g, double x, double y) {
    // On an empty path the toolkit starts the line from (0, 0) of path space.
    if (g)
        qor::edge([&] { g->path.lineTo(in(g, x, y)); });
}

void jgraphics_curve_to(t_jgraphics *g, double x1, double y1, double x2, double y2, double x3,
                        double y3) {
    if (g)
        qor::edge([&] { g->path.cubicTo(in(g, x1, y1), in(g, x2, y2), in(g, x3, y3)); });
}

void jgraphics_rel_move_to(t_jgraphics *g, double dx, double dy) {
    if (!g)
        return;
    double x, y;
    current(g, x, y);
    // The offset is added in user space and mapped once by the move. Under a user scale of 2, a
    // path point of (20, 0) reads back as (10, 0); a dx of 5 makes it 15, stored as 30.
    jgraphics_move_to(g, x + dx, y + dy);
}

void jgraphics_rel_line_to(t_jgraphics *g, double dx, double dy) {
    if (!g)
        return;
    double x, y;
    current(g, x, y);
    jgraphics_line_to(g, x + dx, y + dy);
}

void jgraphics_rel_curve_to(t_jgraphics *g, double dx1, double dy1, double dx2, double dy2,
                            double dx3, double dy3) {
    if (!g)
        return;
    double x, y;
    current(g, x, y);
    // All three offsets count from the same current point, not from one another. From (10, 10),
    // offsets (0, 5), (5, 5) and (5, 0) give (10, 15), (15, 15) and (15, 10).
    jgraphics_curve_to(g, x + dx1, y + dy1, x + dx2, y + dy2, x + dx3, y + dy3);
}

void jgraphics_close_path(t_jgraphics *g) {
    if (g)
        qor::edge([g] { g->path.closeSubPath(); });
}

void jgraphics_append_path(t_jgraphics *g, t_jpath *path) {
    if (g && path)
        qor::edge([&] { g->path.addPath(path->path, g->state->user); });
}

void jgraphics_rectangle(t_jgraphics *g, double x, double y, double width, double height) {
    if (!g)
        return;
    // A negative size extends left or up.
    const double left = std::min(x, x + width), right = std::max(x, x + width);
    // With y 10 and height -4, top is 6 and bottom 10, so the corners below keep one order
    // whatever the signs.
    const double top = std::min(y, y + height), bottom = std::max(y, y + height);
    qor::edge([&] {
        juce::Path &p = g->path;
        // Each corner is mapped by itself, so a rotation or skew is kept.
        p.startNewSubPath(in(g, left, top));
        p.lineTo(in(g, right, top));
        p.lineTo(in(g, right, bottom));
        p.lineTo(in(g, left, bottom));
        // The fourth side is a line element of its own, ahead of the close.
        p.lineTo(in(g, left, top));
        p.closeSubPath();
    });
}

void jgraphics_ellipse(t_jgraphics *g, double x, double y, double width, double height) {
    if (!g)
        return;
    qor::edge([&] {
        juce::Path ellipse;
        // The toolkit adds an ellipse by an upright box, so it is built apart and the matrix
        // applied to its curves.
        ellipse.addEllipse(float(x), float(y), float(width), float(height));
        g->path.addPath(ellipse, g->state->user);
    });
}

void jgraphics_oval(t_jgraphics *g, double x, double y, double width, double height) {
    // Under a user scale of 2, a 10 by 10 oval stays 10 by 10 in path space, where
    // jgraphics_ellipse gives 20 by 20.
    if (g)
        qor::edge([&] { g->path.addEllipse(float(x), float(y), float(width), float(height)); });
}

void jgraphics_triangle(t_jgraphics *g, double x1, double y1, double x2, double y2, double x3,
                        double y3) {
    if (g)
        qor::edge([&] { g->path.addTriangle(in(g, x1, y1), in(g, x2, y2), in(g, x3, y3)); });
}

void jgraphics_path_roundcorners(t_jgraphics *g, double radius) {
    // This rounds the whole current path, not just the last shape, and the radius is in path
    // space, untouched by the user matrix.
    if (g)
        qor::edge([&] { g->path = g->path.createPathWithRoundedCorners(float(radius)); });
}

} // extern "C"
