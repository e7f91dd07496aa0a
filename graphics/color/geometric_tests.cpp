/*
** graphics/color/geometric_tests.cpp
** The small tests on rects, points and lines that hit testing and line
** routing ask. Their edge rules are part of the interface: a rect holds
** its left and top edges but not its right and bottom ones.
*/
#include "qor/jgraphics.h"

#include <juce_graphics/juce_graphics.h>

namespace {

double side(double px, double py, double l1x, double l1y, double l2x, double l2y) {
    return (l2x - l1x) * (py - l1y) + (l1y - l2y) * (px - l1x);
}

} // namespace

extern "C" {

int jgraphics_ptinrect(qpt p, qrect r) {
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}

int jgraphics_rectintersectsrect(const qrect *a, const qrect *b) {
    if (!a || !b)
        return 0;
    // Only a's size is tested: callers pass a probe rect of any size as b.
    const bool hit = b->x < a->x + a->width && b->y < a->y + a->height &&
                     a->x < b->x + b->width && a->y < b->y + b->height && a->width > 0 &&
                     a->height > 0;
    return hit ? -1 : 0;
}

int jgraphics_rectcontainsrect(const qrect *outer, const qrect *inner) {
    if (!outer || !inner)
        return 0;
    const bool in = inner->x >= outer->x && inner->x + inner->width <= outer->x + outer->width &&
                    inner->y >= outer->y && inner->y + inner->height <= outer->y + outer->height;
    return in ? -1 : 0;
}

int jgraphics_points_on_same_side_of_line(double p1x, double p1y, double p2x, double p2y,
                                          double l1x, double l1y, double l2x, double l2y) {
    return side(p1x, p1y, l1x, l1y, l2x, l2y) * side(p2x, p2y, l1x, l1y, l2x, l2y) > 0;
}

int jgraphics_line_intersects_rect(double x1, double y1, double x2, double y2, qrect r,
                                   double *ix, double *iy) {
    using Line = juce::Line<float>;
    const float left = float(r.x), top = float(r.y);
    const float right = float(r.x + r.width), bottom = float(r.y + r.height);
    const Line segment{float(x1), float(y1), float(x2), float(y2)};
    const Line edges[] = {{left, top, right, top},
                          {left, top, left, bottom},
                          {right, top, right, bottom},
                          {left, bottom, right, bottom}};
    for (const Line &edge : edges) {
        juce::Point<float> at;
        if (segment.intersects(edge, at)) {
            if (ix)
                *ix = at.x;
            if (iy)
                *iy = at.y;
            return 1;
        }
    }
    return 0;
}

} // extern "C"
