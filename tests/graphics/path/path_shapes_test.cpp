// Arcs, pie segments, rounded rectangles and speech bubbles.
#include "path_fixture.h"

#include <cmath>

namespace {

using qor::test::ContextOnImage;
using qor::test::extents;
using qor::test::path_elements;

constexpr double pi = 3.14159265358979323846;

// Measures the current path through a copy, so the context's own path stays as it was; the copy
// belongs to this function and has to be destroyed here.
double length_of(t_jgraphics *g) {
    t_jpath *copy = jgraphics_copy_path(g);
    const double length = jgraphics_path_getlength(copy);
    jgraphics_path_destroy(copy);
    return length;
}

struct ArcCase {
    const char *name;
    bool negative;
    double angle1, angle2;
    // Positive for jgraphics_arc, negative for jgraphics_arc_negative, and at most one full turn
    // either way. From pi to -20 pi + pi / 2 the difference is -20.5 pi; adding eleven turns (22
    // pi) gives 1.5 pi.
    double sweep; // the angle the arc turns through, signed
};

class Arc : public ContextOnImage, public ::testing::WithParamInterface<ArcCase> {};

TEST_P(Arc, RunsFromAngleOneThroughTheNormalisedSweep) {
    // The flag chooses between two functions with the same parameters, so one body checks both
    // directions.
    const ArcCase &c = GetParam();
    const double r = 10, cx = 20, cy = 15;
    (c.negative ? jgraphics_arc_negative : jgraphics_arc)(g_, cx, cy, r, c.angle1, c.angle2);
    const auto elements = path_elements(g_);
    ASSERT_FALSE(elements.empty());
    EXPECT_EQ(elements.front().type, JGRAPHICS_PATH_STARTNEWSUBPATH); // an empty path: a new start
    EXPECT_NEAR(elements.front().x1, cx + r * std::cos(c.angle1), 1e-4);
    EXPECT_NEAR(elements.front().y1, cy + r * std::sin(c.angle1), 1e-4);
    double x, y;
    jgraphics_get_current_point(g_, &x, &y);
    // The end is derived from the sweep, not from angle2. For 0 to 7 pi the sweep is capped at 2
    // pi, so the arc ends at (30, 15), where angle2 itself would give (10, 15).
    const double end = c.angle1 + c.sweep;
    EXPECT_NEAR(x, cx + r * std::cos(end), 1e-3);
    EXPECT_NEAR(y, cy + r * std::sin(end), 1e-3);
    // The end point cannot tell a quarter from the three quarters the other way, as both stop at
    // the same place. The length can: with r = 10 it is about 15.7 against 47.1.
    EXPECT_NEAR(length_of(g_), r * std::abs(c.sweep), 0.05 * r);
    // Clockwise on screen: a quarter turn from angle 0 passes below the
    // centre (y grows downwards).
    if (std::abs(c.sweep) >= pi / 2 && c.angle1 == 0) {
        // Only arcs that start at angle 0 and turn a quarter or more are sure to touch the lowest
        // point (forwards) or the highest (negative), hence the condition above.
        const auto e = extents(g_);
        if (c.sweep > 0)
            EXPECT_NEAR(e.y2, cy + r, 0.01); // the toolkit draws arcs as short lines
        else
            EXPECT_NEAR(e.y1, cy - r, 0.01);
    }
}

// In the far cases neighbouring single-precision values are 8 apart near 1e8 and 256 apart near
// 3e9, more than the whole sweep, so the angles have to stay in double until the sweep is taken.
INSTANTIATE_TEST_SUITE_P(
    Cases, Arc,
    ::testing::Values(ArcCase{"Quarter", false, 0, pi / 2, pi / 2},
                      ArcCase{"BackwardsBecomesThreeQuarters", false, 0, -pi / 2, 3 * pi / 2},
                      ArcCase{"SevenPiIsOneTurn", false, 0, 7 * pi, 2 * pi},
                      ArcCase{"ManyTurnsBackIsAFraction", false, pi, -20 * pi + pi / 2,
                              3 * pi / 2},
                      ArcCase{"NegativeQuarter", true, 0, -pi / 2, -pi / 2},
                      ArcCase{"NegativeForwardsBecomesThreeQuarters", true, 0, pi / 2,
                              -3 * pi / 2},
                      ArcCase{"NegativeAtMostOneTurn", true, 0, -5 * pi, -2 * pi},
                      // Far from 0, single precision would not step through them.
                      ArcCase{"FarAngles", false, 1e8, 1e8 + pi / 2, pi / 2},
                      ArcCase{"FarAnglesNegative", true, -3e9, -3e9 - pi, -pi}),
    [](const auto &test) { return std::string(test.param.name); });

TEST_F(ContextOnImage, AnArcAfterAPointBeginsWithALine) {
    jgraphics_move_to(g_, 0, 0);
    // The arc starts at angle 0, the point (20 + 5, 10), so the joining line from (0, 0) must end
    // at (25, 10).
    jgraphics_arc(g_, 20, 10, 5, 0, pi);
    const auto elements = path_elements(g_);
    ASSERT_GE(elements.size(), 3u);
    EXPECT_EQ(elements[0].type, JGRAPHICS_PATH_STARTNEWSUBPATH);
    EXPECT_EQ(elements[1].type, JGRAPHICS_PATH_LINETO);
    EXPECT_FLOAT_EQ(elements[1].x1, 25);
    EXPECT_FLOAT_EQ(elements[1].y1, 10);
    // No further start may appear, or the line and the arc would fall into separate sub-paths.
    for (size_t i = 2; i < elements.size(); ++i)
        EXPECT_NE(elements[i].type, JGRAPHICS_PATH_STARTNEWSUBPATH);
}

TEST_F(ContextOnImage, UnderANonUniformScaleAnArcIsElliptic) {
    jgraphics_move_to(g_, 0, 0); // already in the path: mapped back and forth unchanged
    jgraphics_scale(g_, 2, 1);
    jgraphics_arc(g_, 10, 10, 5, 0, 2 * pi);
    // Back to the identity so that the box and the hit test are read in unscaled units; with the
    // scale still set the right edge would read 15 instead of 30.
    jgraphics_identity_matrix(g_);
    const auto e = extents(g_);
    EXPECT_NEAR(e.x1, 0, 1e-4);
    EXPECT_NEAR(e.y1, 0, 1e-4);
    EXPECT_NEAR(e.x2, 30, 0.01); // (10 + 5) * 2
    EXPECT_NEAR(e.y2, 15, 0.01);
    // The ellipse has its centre at (20, 10) and half-axes 10 and 5. A circle of radius 5 there
    // would stop at x = 25 and miss this point.
    EXPECT_EQ(jgraphics_in_fill(g_, 28, 10), 1);
}

TEST_F(ContextOnImage, OvalArcsUseBothRadii) {
    // Centre (20, 15) with radii 10 and 4 gives 10 to 30 across and 11 to 19 down; swapped radii
    // would fail all four checks.
    jgraphics_ovalarc(g_, 20, 15, 10, 4, 0, 2 * pi);
    const auto e = extents(g_);
    EXPECT_NEAR(e.x1, 10, 0.01);
    EXPECT_NEAR(e.x2, 30, 0.01);
    EXPECT_NEAR(e.y1, 11, 0.01);
    EXPECT_NEAR(e.y2, 19, 0.01);
}

struct PieCase {
    const char *name;
    // The inner value is a fraction of the radius: 0.5 of 10 leaves a hole of radius 5. The point
    // (21.5, 16.5) is about 2.1 from the centre and so in the hole; (25, 20) is about 7.1 away and
    // so in the ring.
    double angle1, angle2, inner;
    double x, y; // a point tested
    int inside;
};

class PieSegment : public ContextOnImage, public ::testing::WithParamInterface<PieCase> {};

TEST_P(PieSegment, CoversTheSectorBetweenItsEdges) {
    const PieCase &c = GetParam();
    jgraphics_move_to(g_, 0, 0); // a pie segment is always its own sub-path
    jgraphics_piesegment(g_, 20, 15, 10, c.angle1, c.angle2, c.inner);
    const auto elements = path_elements(g_);
    // Element 0 is the move to (0, 0). The segment starts afresh right after it, unlike a plain
    // arc, which would join on with a line.
    EXPECT_EQ(elements[1].type, JGRAPHICS_PATH_STARTNEWSUBPATH);
    EXPECT_EQ(elements.back().type, JGRAPHICS_PATH_CLOSEPATH);
    // With y downwards, (24, 19) is below right of the centre and (24, 11) above right. An end
    // angle of -pi / 2 is taken forwards to 3 pi / 2, which leaves out just the upper right
    // quarter.
    EXPECT_EQ(jgraphics_in_fill(g_, c.x, c.y), c.inside);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PieSegment,
    ::testing::Values(PieCase{"QuarterBelowRight", 0, pi / 2, 0, 24, 19, 1},
                      PieCase{"QuarterNotAbove", 0, pi / 2, 0, 24, 11, 0},
                      PieCase{"BackwardsBecomesThreeQuarters", 0, -pi / 2, 0, 16, 19, 1},
                      PieCase{"BackwardsLeavesTheLastQuarterOut", 0, -pi / 2, 0, 24, 11, 0},
                      PieCase{"RingHoleIsEmpty", 0, pi / 2, 0.5, 21.5, 16.5, 0},
                      PieCase{"RingBody", 0, pi / 2, 0.5, 25, 20, 1}),
    [](const auto &test) { return std::string(test.param.name); });

// Rounded rectangles.
TEST_F(ContextOnImage, ARoundedRectWithoutOvalIsAPlainRectangle) {
    // An oval width of 0 is enough to square the corners, whether the oval height is 0 or 8.
    for (double oh : {0.0, 8.0}) {
        // Clears the path of the pass before, whose elements would otherwise be counted again.
        jgraphics_new_path(g_);
        jgraphics_rectangle_rounded(g_, 2, 3, 20, 10, 0, oh);
        const auto elements = path_elements(g_);
        SCOPED_TRACE(oh);
        ASSERT_EQ(elements.size(), 5u); // start, three lines, close
        EXPECT_FLOAT_EQ(elements[0].x1, 2);
        EXPECT_FLOAT_EQ(elements[0].y1, 3);
        EXPECT_FLOAT_EQ(elements[1].x1, 22);
        EXPECT_FLOAT_EQ(elements[1].y1, 3);
        EXPECT_FLOAT_EQ(elements[2].x1, 22);
        EXPECT_FLOAT_EQ(elements[2].y1, 13);
        EXPECT_FLOAT_EQ(elements[3].x1, 2);
        EXPECT_FLOAT_EQ(elements[3].y1, 13);
        EXPECT_EQ(elements[4].type, JGRAPHICS_PATH_CLOSEPATH);
    }
}

TEST_F(ContextOnImage, ARoundedRectWithOversizedOvalIsAnEllipse) {
    // The oval sizes are full widths and heights, cut to the rectangle: 50 by 50 becomes 20 by 10,
    // which means radii 10 and 5.
    jgraphics_rectangle_rounded(g_, 0, 0, 20, 10, 50, 50);
    const auto elements = path_elements(g_);
    EXPECT_FLOAT_EQ(elements[0].x1, 0);
    EXPECT_FLOAT_EQ(elements[0].y1, 5); // (x, y + oh / 2)
    // No straight edge: every point lies on the ellipse
    // (x-10)^2/100 + (y-5)^2/25 = 1.
    for (const auto &e : elements) {
        // Curves arrive as short lines, so the line ends are the points to test; the closing
        // element adds no point of its own.
        if (e.type == JGRAPHICS_PATH_LINETO) {
            EXPECT_NEAR((e.x1 - 10) * (e.x1 - 10) / 100 + (e.y1 - 5) * (e.y1 - 5) / 25, 1, 1e-3)
                << e.x1 << "," << e.y1;
        }
    }
    const auto box = extents(g_);
    EXPECT_NEAR(box.x2, 20, 1e-4);
    EXPECT_NEAR(box.y2, 10, 1e-4);
    // (2, 1) gives 64 / 100 + 16 / 25 = 1.28, above 1 and so outside the ellipse, though inside
    // the rectangle.
    EXPECT_EQ(jgraphics_in_fill(g_, 2, 1), 0);
    EXPECT_EQ(jgraphics_in_fill(g_, 10, 5), 1);
}

TEST_F(ContextOnImage, ARoundedRectHasQuarterEllipseCorners) {
    jgraphics_translate(g_, 5, 5); // appended through the user matrix
    jgraphics_rectangle_rounded(g_, 0, 0, 30, 20, 12, 8);
    const auto elements = path_elements(g_);
    EXPECT_FLOAT_EQ(elements[0].x1, 5);
    EXPECT_FLOAT_EQ(elements[0].y1, 9); // (x, y + oh / 2), moved
    // The box comes back in user coordinates, so the translation of 5 seen in the raw elements
    // above is gone again and the left edge reads 0.
    const auto box = extents(g_);
    EXPECT_NEAR(box.x1, 0, 1e-4);
    EXPECT_NEAR(box.y2, 20, 1e-4);
    // The top-left corner's ellipse: centre (6, 4), radii 6 and 4.
    EXPECT_EQ(jgraphics_in_fill(g_, 1, 1), 0);
    // (3, 2) gives 9 / 36 + 4 / 16 = 0.5, inside the corner ellipse; (1, 1) above gives 25 / 36 +
    // 9 / 16, about 1.26, outside it.
    EXPECT_EQ(jgraphics_in_fill(g_, 3, 2), 1);
    EXPECT_EQ(jgraphics_in_fill(g_, 15, 0.5), 1); // the straight top edge
}

// Speech bubbles: pointer base points and tip, in order, clockwise.
struct BubbleCase {
    const char *name;
    int side;
    double position, pointer_width;
    // Left empty where no pointer is expected; otherwise three points, with the tip in the middle.
    std::vector<std::pair<float, float>> pointer; // base, tip, base
};

class Bubble : public ContextOnImage, public ::testing::WithParamInterface<BubbleCase> {};

// Body (10, 10, 60, 40), corner radius 5: straight parts 50 across, 30 down.
TEST_P(Bubble, PutsItsPointerOnTheSide) {
    const BubbleCase &c = GetParam();
    jgraphics_bubble(g_, 10, 10, 60, 40, 5, 100, 100, c.side, c.position, c.pointer_width);
    const auto elements = path_elements(g_);
    EXPECT_FLOAT_EQ(elements[0].x1, 15); // (x + r, y)
    EXPECT_FLOAT_EQ(elements[0].y1, 10);
    // Zero stands for "not found": element 0 starts the sub-path and is not a line, so a real tip
    // has a higher index.
    size_t tip = 0;
    for (size_t i = 0; i < elements.size(); ++i)
        if (elements[i].type == JGRAPHICS_PATH_LINETO && elements[i].x1 == 100 &&
            elements[i].y1 == 100)
            tip = i;
    if (c.pointer.empty()) {
        EXPECT_EQ(tip, 0u);
        return;
    }
    // The tip needs a neighbour on each side before the base points next to it can be read.
    ASSERT_GT(tip, 0u);
    ASSERT_LT(tip + 1, elements.size());
    EXPECT_FLOAT_EQ(elements[tip - 1].x1, c.pointer[0].first);
    EXPECT_FLOAT_EQ(elements[tip - 1].y1, c.pointer[0].second);
    EXPECT_FLOAT_EQ(elements[tip + 1].x1, c.pointer[2].first);
    EXPECT_FLOAT_EQ(elements[tip + 1].y1, c.pointer[2].second);
}

// The outline runs clockwise, so the bottom goes from right to left and the left side upwards: on
// the bottom 65 - 20 = 45 comes before 35. The upright sides use (30 - 10) * 0.5 = 10, so the
// right one starts at 15 + 10 = 25. A pointer 500 wide is cut to the 50 of the side, which leaves
// no room for the position to move it.
INSTANTIATE_TEST_SUITE_P(
    Sides, Bubble,
    ::testing::Values(
        // s = (50 - 10) * 0.5 = 20 after the corner.
        BubbleCase{"Top", 0, 0.5, 10, {{35, 10}, {100, 100}, {45, 10}}},
        BubbleCase{"Right", 3, 0.5, 10, {{70, 25}, {100, 100}, {70, 35}}},
        BubbleCase{"Bottom", 2, 0.5, 10, {{45, 50}, {100, 100}, {35, 50}}},
        BubbleCase{"Left", 1, 0.5, 10, {{10, 35}, {100, 100}, {10, 25}}},
        BubbleCase{"StartOfTheSide", 0, 0, 10, {{15, 10}, {100, 100}, {25, 10}}},
        BubbleCase{"WiderThanTheSide", 0, 0.7, 500, {{15, 10}, {100, 100}, {65, 10}}},
        BubbleCase{"NoSide", 9, 0.5, 10, {}}),
    [](const auto &test) { return std::string(test.param.name); });

TEST_F(ContextOnImage, ABubbleOfWidthOneAddsNothing) {
    jgraphics_bubble(g_, 0, 0, 1, 40, 5, 0, 0, 0, 0.5, 10);
    // The height is held to the same limit as the width: 0.5 is refused just as the width of 1
    // above is.
    jgraphics_bubble(g_, 0, 0, 40, 0.5, 5, 0, 0, 0, 0.5, 10);
    EXPECT_TRUE(path_elements(g_).empty());
}

TEST_F(ContextOnImage, ABubbleCornerIsAtMostHalfTheBody) {
    // The radius 100 is cut to half the shorter side, 10 / 2 = 5, and side 9 means no pointer.
    jgraphics_bubble(g_, 0, 0, 20, 10, 100, 0, 0, 9, 0, 0); // r = 5
    const auto elements = path_elements(g_);
    EXPECT_FLOAT_EQ(elements[0].x1, 5);
    EXPECT_EQ(jgraphics_in_fill(g_, 10, 5), 1);
    // About 6.4 from the corner's centre (5, 5), more than the radius 5, so outside the rounding.
    EXPECT_EQ(jgraphics_in_fill(g_, 0.5, 0.5), 0);
}

} // namespace
