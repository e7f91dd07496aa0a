// The geometric tests and their edge rules.
#include "qor/jgraphics.h"

#include <gtest/gtest.h>

namespace {

TEST(GeometricTests, PointInRectHoldsLeftAndTopEdgesOnly) {
    const qrect r = {10, 20, 30, 40};
    const struct {
        double x, y;
        int in;
    } cases[] = {{10, 20, 1}, {39.999, 59.999, 1}, {40, 30, 0}, {20, 60, 0},
                 {9.999, 30, 0}, {20, 19.999, 0}, {25, 40, 1}};
    for (const auto &c : cases)
        EXPECT_EQ(jgraphics_ptinrect(qpt{c.x, c.y}, r), c.in) << c.x << "," << c.y;
}

TEST(GeometricTests, RectsIntersectByOverlapAndTheFirstRectsSize) {
    const struct {
        qrect a, b;
        int hit;
    } cases[] = {
        {{0, 0, 10, 10}, {5, 5, 10, 10}, -1},
        {{0, 0, 10, 10}, {10, 0, 5, 5}, 0}, // touching along an edge
        {{0, 0, 10, 10}, {0, 10, 5, 5}, 0},
        {{0, 0, 0, 10}, {-5, -5, 20, 20}, 0}, // a zero-width first rect never intersects
        {{0, 0, 10, -1}, {-5, -5, 20, 20}, 0},
        {{0, 0, 10, 10}, {5, 5, 0, 0}, -1},   // b's size is not tested
        {{0, 0, 10, 10}, {-5, -5, 5.5, 5.5}, -1},
        {{0, 0, 10, 10}, {20, 20, 5, 5}, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(jgraphics_rectintersectsrect(&c.a, &c.b), c.hit)
            << c.a.x << " " << c.b.x << "," << c.b.y << " " << c.b.width;
    const qrect r = {0, 0, 1, 1};
    EXPECT_EQ(jgraphics_rectintersectsrect(&r, nullptr), 0);
}

TEST(GeometricTests, RectContainsRectWithSharedEdges) {
    const qrect outer = {0, 0, 10, 10};
    const struct {
        qrect inner;
        int in;
    } cases[] = {{{0, 0, 10, 10}, -1}, {{2, 2, 3, 3}, -1}, {{-0.1, 0, 5, 5}, 0},
                 {{5, 5, 5.1, 1}, 0},  {{5, 5, 1, 5.1}, 0}, {{10, 10, 0, 0}, -1}};
    for (const auto &c : cases)
        EXPECT_EQ(jgraphics_rectcontainsrect(&outer, &c.inner), c.in) << c.inner.x;
    EXPECT_EQ(jgraphics_rectcontainsrect(nullptr, &outer), 0);
}

TEST(GeometricTests, PointsOnTheSameSideOfALine) {
    // The line y = x through (0, 0) and (1, 1).
    const struct {
        double p1x, p1y, p2x, p2y;
        int same;
    } cases[] = {{0, 1, -5, 3, 1}, {1, 0, 3, -5, 1}, {0, 1, 1, 0, 0},
                 {2, 2, 0, 1, 0}, // a point on the line
                 {5, 5, 6, 6, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(jgraphics_points_on_same_side_of_line(c.p1x, c.p1y, c.p2x, c.p2y, 0, 0, 1, 1),
                  c.same)
            << c.p1x << "," << c.p1y;
}

TEST(GeometricTests, LineCrossesTheFirstEdgeInTheOrderTopLeftRightBottom) {
    const qrect r = {10, 10, 20, 20}; // edges at x 10, 30 and y 10, 30
    const struct {
        double x1, y1, x2, y2;
        int hit;
        double ix, iy;
    } cases[] = {
        {20, 0, 20, 40, 1, 20, 10},  // top before bottom
        {20, 40, 20, 0, 1, 20, 10},  // whichever way it runs
        {0, 20, 40, 20, 1, 10, 20},  // left before right
        {40, 20, 25, 20, 1, 30, 20}, // right alone
        {20, 25, 20, 40, 1, 20, 30}, // bottom alone
        {0, 0, 40, 40, 1, 10, 10},   // through a corner: top's point
        {15, 15, 25, 25, 0, -1, -1}, // wholly inside: no edge crossed
        {0, 0, 5, 40, 0, -1, -1},    // wholly outside
    };
    for (const auto &c : cases) {
        double ix = -1, iy = -1;
        EXPECT_EQ(jgraphics_line_intersects_rect(c.x1, c.y1, c.x2, c.y2, r, &ix, &iy), c.hit)
            << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
        EXPECT_NEAR(ix, c.ix, 1e-4);
        EXPECT_NEAR(iy, c.iy, 1e-4);
    }
    EXPECT_EQ(jgraphics_line_intersects_rect(20, 0, 20, 40, r, nullptr, nullptr), 1);
}

TEST(GeometricTests, LineIsComparedInSinglePrecision) {
    // In double the segment stops short of the top edge; in single
    // precision its end lies on it.
    const qrect r = {0, 0.1, 10, 10};
    double ix = -1, iy = -1;
    EXPECT_EQ(jgraphics_line_intersects_rect(5, -1, 5, 0.1 - 1e-12, r, &ix, &iy), 1);
    EXPECT_NEAR(iy, 0.1, 1e-6);
}

} // namespace
