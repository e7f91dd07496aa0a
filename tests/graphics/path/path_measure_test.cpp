// Extents, hit tests, path handles and the rounded-rect hit test.
#include "path_fixture.h"
#include "graphics/path/path_record.h"
#include "graphics/context/context_record.h"

#include <cstring>

namespace {

using qor::test::ContextOnImage;
using qor::test::extents;
using qor::test::path_elements;

// Checks what can be asked of a path once it is built. Extents and hit tests on a context work in
// user space: the path stays where it was put, and the matrix current at the time of the question
// maps points in or results out. Handles copied from a context are measured in path coordinates
// instead, and go on working after that context is destroyed. The rounded-rectangle hit test at
// the end needs neither context nor path.
TEST_F(ContextOnImage, TheExtentsOfNothingAreInsideOut) {
    const auto empty = extents(g_);
    // Left beyond right marks the box as empty; zeros would look like a real point at the origin.
    EXPECT_EQ(empty.x1, 1e9);
    EXPECT_EQ(empty.y1, 1e9);
    EXPECT_EQ(empty.x2, -1e9);
    EXPECT_EQ(empty.y2, -1e9);
    jgraphics_move_to(g_, 5, 5); // a lone move has no segment
    const auto moved = extents(g_);
    EXPECT_EQ(moved.x1, 1e9);
    EXPECT_EQ(moved.x2, -1e9);
    // Each output may be null.
    jgraphics_fill_extents(g_, nullptr, nullptr, nullptr, nullptr);
}

TEST_F(ContextOnImage, ExtentsFollowTheFlattenedCurveNotItsControlPoints) {
    jgraphics_move_to(g_, 0, 0);
    // Halfway along, the two control points weigh 3/8 each, so y = 0.75 * 40 = 30, well short of
    // their own 40.
    jgraphics_curve_to(g_, 0, 40, 40, 40, 40, 0); // peaks at y = 30
    const auto e = extents(g_);
    EXPECT_EQ(e.x1, 0);
    EXPECT_EQ(e.x2, 40);
    EXPECT_EQ(e.y1, 0);
    // The flattened curve is made of chords that stay under the arch, so its top may fall short of
    // 30 but cannot pass it.
    EXPECT_GT(e.y2, 30 - 0.6);
    EXPECT_LE(e.y2, 30);
}

TEST_F(ContextOnImage, ExtentsAreReadInUserSpace) {
    jgraphics_rectangle(g_, 2, 3, 10, 5);
    // The path keeps (2, 3) to (12, 8). Reading divides by the new scale, so the left is 2 / 2 = 1
    // and the bottom 8 / 4 = 2.
    jgraphics_scale(g_, 2, 4); // the path stays where it was put
    const auto e = extents(g_);
    EXPECT_DOUBLE_EQ(e.x1, 1);
    EXPECT_DOUBLE_EQ(e.y1, 0.75);
    EXPECT_DOUBLE_EQ(e.x2, 6);
    EXPECT_DOUBLE_EQ(e.y2, 2);
}

// crosses asks whether the segment meets the outline, not whether it touches the inside, so a
// segment wholly inside expects 0 there while in_fill expects 1.
struct HitCase {
    const char *name;
    double x1, y1, x2, y2; // a segment; for in_fill only (x1, y1)
    int in_fill, crosses;
};

class HitTests : public ContextOnImage, public ::testing::WithParamInterface<HitCase> {};

// A rect (10, 10, 20, 10) under scale (2, 1): (20, 10)-(60, 20) in the path.
TEST_P(HitTests, MapTheirPointsThroughTheUserMatrix) {
    const HitCase &c = GetParam();
    jgraphics_scale(g_, 2, 1);
    jgraphics_rectangle(g_, 10, 10, 20, 10);
    // The case at (12, 15) shows the mapping: it becomes (24, 15), inside, while the unmapped
    // point would lie left of the edge at 20.
    EXPECT_EQ(jgraphics_in_fill(g_, c.x1, c.y1), c.in_fill);
    EXPECT_EQ(jgraphics_path_intersects_line(g_, c.x1, c.y1, c.x2, c.y2), c.crosses);
}

// InsideToOutside runs from x 40 to 80 in the path and crosses the right edge at 60.
// AcrossBothEdges runs from 10 to 70 and meets two edges, yet the answer is still 1, not a count.
INSTANTIATE_TEST_SUITE_P(Cases, HitTests,
                         ::testing::Values(HitCase{"InsideToOutside", 20, 15, 40, 15, 1, 1},
                                           HitCase{"WhollyInside", 12, 12, 28, 18, 1, 0},
                                           HitCase{"WhollyOutside", 2, 2, 8, 2, 0, 0},
                                           HitCase{"InsideOnlyWhenMapped", 12, 15, 14, 15, 1, 0},
                                           HitCase{"AcrossBothEdges", 5, 15, 35, 15, 0, 1}),
                         [](const auto &test) { return std::string(test.param.name); });

TEST_F(ContextOnImage, TheWindingFlagDecidesAHoleInFill) {
    jgraphics_rectangle(g_, 0, 0, 30, 30);
    jgraphics_rectangle(g_, 10, 10, 10, 10); // same direction
    // Both rectangles wind the same way, so the overlap has winding 2: not zero, hence filled.
    // Under the even-odd rule below, 2 is even and the overlap becomes a hole.
    EXPECT_EQ(jgraphics_in_fill(g_, 15, 15), 1);
    g_->path.setUsingNonZeroWinding(false); // as an even-odd fill leaves it
    EXPECT_EQ(jgraphics_in_fill(g_, 15, 15), 0);
}

TEST(PathHandle, MeasuresInItsOwnCoordinates) {
    t_jgraphics *g = jgraphics_create(nullptr);
    // The points enter the path doubled, at (0, 0), (10, 0) and (10, 10), so the handle's length
    // is 10 + 10 = 20.
    jgraphics_scale(g, 2, 2); // copied in path space
    jgraphics_move_to(g, 0, 0);
    jgraphics_line_to(g, 5, 0);
    jgraphics_line_to(g, 5, 5);
    t_jpath *path = jgraphics_copy_path(g);
    jgraphics_destroy(g);

    EXPECT_NEAR(jgraphics_path_getlength(path), 20, 1e-4);
    double x = -1, y = -1;
    // 15 uses up the first leg of 10 and goes 5 down the second.
    jgraphics_path_getpointalongpath(path, 15, &x, &y);
    EXPECT_NEAR(x, 10, 1e-4);
    EXPECT_NEAR(y, 5, 1e-4);
    // (13, 4) is nearest to (10, 4) on the second leg. The result is the distance along the path,
    // 10 + 4 = 14, not the gap of 3 between the points.
    const double along = jgraphics_path_getnearestpoint(path, 13, 4, &x, &y);
    EXPECT_NEAR(along, 14, 1e-3);
    EXPECT_NEAR(x, 10, 1e-4);
    EXPECT_NEAR(y, 4, 1e-4);
    EXPECT_NEAR(jgraphics_path_getnearestpoint(path, 3, -2, nullptr, nullptr), 3, 1e-3);
    EXPECT_EQ(jgraphics_path_intersectsline(path, 8, -1, 8, 1), 1);
    // x = 12 lies beyond the vertical leg at x = 10, so this line misses the path.
    EXPECT_EQ(jgraphics_path_intersectsline(path, 12, 0, 12, 10), 0);

    // The stroke reaches 2 to each side, so the mitred outer corner lies at (12, -2). The butt end
    // stops the outline at y = 10.
    t_jpath *stroked = jgraphics_path_createstroked(path, 4, JGRAPHICS_LINE_JOIN_MITER,
                                                    JGRAPHICS_LINE_CAP_BUTT);
    const juce::Rectangle<float> bounds = jgraphics_juce_path_from_path(stroked).getBounds();
    EXPECT_FLOAT_EQ(bounds.getX(), 0);  // butt: no cap past the start
    EXPECT_FLOAT_EQ(bounds.getY(), -2); // half the width above the line
    EXPECT_FLOAT_EQ(bounds.getRight(), 12);
    EXPECT_FLOAT_EQ(bounds.getBottom(), 10);
    jgraphics_path_destroy(stroked);

    stroked = jgraphics_path_createstroked(path, 4, JGRAPHICS_LINE_JOIN_ROUND,
                                           t_jgraphics_line_cap(7)); // any other: square
    // The cap adds half the width, 2, before the start at x = 0.
    EXPECT_FLOAT_EQ(jgraphics_juce_path_from_path(stroked).getBounds().getX(), -2);
    jgraphics_path_destroy(stroked);
    jgraphics_path_destroy(path);
}

TEST(PathHandle, ElementsComeAsZeroFilledRecords) {
    t_jgraphics *g = jgraphics_create(nullptr);
    jgraphics_move_to(g, 1, 2);
    jgraphics_line_to(g, 3, 4);
    jgraphics_curve_to(g, 5, 6, 7, 8, 9, 10);
    jgraphics_close_path(g);
    const auto elements = path_elements(g);
    ASSERT_EQ(elements.size(), 4u);
    const t_jgraphics_pathelem expected[] = {{1, 2, 0, 0, 0, 0, JGRAPHICS_PATH_STARTNEWSUBPATH},
                                             {3, 4, 0, 0, 0, 0, JGRAPHICS_PATH_LINETO},
                                             {5, 6, 7, 8, 9, 10, JGRAPHICS_PATH_CUBICTO},
                                             {0, 0, 0, 0, 0, 0, JGRAPHICS_PATH_CLOSEPATH}};
    // Comparing whole records byte by byte also covers the coordinates an element does not use:
    // anything but zero left there fails.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(std::memcmp(&elements[i], &expected[i], sizeof expected[i]), 0) << i;
    jgraphics_new_path(g);
    t_jpath *empty = jgraphics_copy_path(g);
    // A marker that is not null and is never dereferenced, so finding null afterwards proves that
    // the call wrote the output for an empty path.
    t_jgraphics_pathelem *none = reinterpret_cast<t_jgraphics_pathelem *>(1);
    EXPECT_EQ(jgraphics_path_getpathelems(empty, &none), 0);
    EXPECT_EQ(none, nullptr);
    jgraphics_path_destroy(empty);
    jgraphics_destroy(g);
}

// rx and ry are the corner radii themselves, not the full width and height of the corner ellipse.
struct RoundedHit {
    const char *name;
    qrect rect;
    double rx, ry;
    qpt pt;
    int inside;
};

class PtInRoundedRect : public ::testing::TestWithParam<RoundedHit> {};

TEST_P(PtInRoundedRect, AnswersByEdgesBandsAndCorners) {
    const RoundedHit &c = GetParam();
    EXPECT_EQ(jgraphics_ptinroundedrect(c.pt, c.rect, c.rx, c.ry), c.inside);
}

// With radii 20 and 60 the top-left corner ellipse is centred on (20, 60). For (1, 25) the sum
// (19/20)^2 + (35/60)^2 is about 1.24, above 1 and so outside; for (10, 30) it is 0.25 + 0.25 =
// 0.5, inside. The left and top edges belong to the rectangle, the right and bottom ones do not,
// as x = 200 and y = 200 show.
INSTANTIATE_TEST_SUITE_P(
    Cases, PtInRoundedRect,
    ::testing::Values(
        RoundedHit{"CornerCutOff", {0, 0, 200, 200}, 20, 60, {1, 25}, 0},
        RoundedHit{"TopEdgeInTheVerticalBand", {0, 0, 200, 200}, 20, 60, {100, 0}, 1},
        RoundedHit{"LeftEdgeInTheHorizontalBand", {0, 0, 200, 200}, 20, 60, {0, 100}, 1},
        RoundedHit{"RightEdgeOut", {0, 0, 200, 200}, 20, 60, {200, 100}, 0},
        RoundedHit{"BottomEdgeOut", {0, 0, 200, 200}, 20, 60, {100, 200}, 0},
        RoundedHit{"InsideTheCornerCurve", {0, 0, 200, 200}, 20, 60, {10, 30}, 1},
        RoundedHit{"BandEndsBeforeTheCorner", {0, 0, 200, 200}, 20, 60, {195, 2}, 0},
        // Radii beyond half the size: no band, the toolkit limits the corners.
        RoundedHit{"OversizedRadiiCentre", {10, 10, 20, 20}, 40, 40, {20, 20}, 1},
        RoundedHit{"OversizedRadiiCorner", {10, 10, 20, 20}, 40, 40, {11, 11}, 0},
        RoundedHit{"Outside", {10, 10, 20, 20}, 4, 4, {5, 15}, 0}),
    [](const auto &test) { return std::string(test.param.name); });

} // namespace
