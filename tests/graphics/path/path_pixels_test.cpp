// Shapes drawn into an image: exact colour inside whole-pixel edges, half
// coverage on half-pixel edges, nothing outside; the ink boxes of strokes
// and arcs; hatching.
#include "path_fixture.h"
#include "../context/ink.h"

#include <cmath>
#include <functional>

namespace {

using qor::test::alpha_at;
using qor::test::Bytes;
using qor::test::bytes_at;
using qor::test::ContextOnImage;
using qor::test::inked;

constexpr double pi = 3.14159265358979323846;
// The opaque source colour (0, 0, 1, 1) as bytes, with blue third and alpha last. The comparison
// is exact, so a pixel that is only partly covered does not match.
const Bytes blue{0, 0, 255, 255};

struct FilledShape {
    const char *name;
    // Adds to the path and may change the matrix, but does not paint: the test body sets the
    // colour before it and fills after it.
    std::function<void(t_jgraphics *)> shape;
    juce::Rectangle<int> ink; // whole-pixel extent
    int inside_x, inside_y;   // a pixel that must be fully covered
};

class FilledShapes : public ContextOnImage, public ::testing::WithParamInterface<FilledShape> {};

TEST_P(FilledShapes, CoverTheirPixelsAndNothingElse) {
    make(60, 50);
    jgraphics_set_source_rgba(g_, 0, 0, 1, 1);
    GetParam().shape(g_);
    jgraphics_fill(g_);
    // The box is compared whole, so ink past one edge fails as surely as an edge that falls short.
    // The box says nothing about colour, which the single pixel below checks.
    EXPECT_EQ(inked(surface_), GetParam().ink);
    EXPECT_EQ(bytes_at(surface_, GetParam().inside_x, GetParam().inside_y), blue);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, FilledShapes,
    ::testing::Values(
        FilledShape{"Rectangle", [](t_jgraphics *g) { jgraphics_rectangle(g, 5, 6, 20, 10); },
                    {5, 6, 20, 10}, 5, 6},
        FilledShape{"NegativeRectangle",
                    [](t_jgraphics *g) { jgraphics_rectangle(g, 25, 16, -20, -10); },
                    {5, 6, 20, 10}, 24, 15},
        FilledShape{"ScaledRectangle",
                    [](t_jgraphics *g) {
                        // The scale must come before the rectangle, because points pass through
                        // the matrix as they are added: x 1 * 2 = 2, y 1 * 3 = 3, width 10 * 2 =
                        // 20, height 5 * 3 = 15.
                        jgraphics_scale(g, 2, 3);
                        jgraphics_rectangle(g, 1, 1, 10, 5);
                    },
                    {2, 3, 20, 15}, 2, 3},
        FilledShape{"RoundedRect",
                    [](t_jgraphics *g) { jgraphics_rectangle_rounded(g, 10, 10, 30, 20, 10, 10); },
                    {10, 10, 30, 20}, 25, 10},
        FilledShape{"Triangle", [](t_jgraphics *g) { jgraphics_triangle(g, 10, 10, 30, 10, 10, 30); },
                    {10, 10, 20, 20}, 11, 11},
        FilledShape{"Bubble",
                    [](t_jgraphics *g) {
                        // Side 2 is the bottom. The body ends at y = 30 and the tip at y = 45, so
                        // the ink is 35 high. The tested pixel (25, 30) lies just below the body,
                        // so it is blue only if the pointer is filled too.
                        jgraphics_bubble(g, 10, 10, 30, 20, 4, 25, 45, 2, 0.5, 6);
                    },
                    {10, 10, 30, 35}, 25, 30}),
    [](const auto &test) { return std::string(test.param.name); });

TEST_F(ContextOnImage, HalfPixelEdgesAreHalfCovered) {
    jgraphics_set_source_rgba(g_, 0, 0, 1, 1);
    // The edges are at x = 4.5 and 14.5, so columns 4 and 14 each get half a pixel, while the
    // whole-number top and bottom keep row 6 free of any vertical blending.
    jgraphics_rectangle(g_, 4.5, 4, 10, 6); // left and right edges mid-pixel
    jgraphics_fill(g_);
    // Half of 255 is 127.5; the range 126 to 128 accepts either rounding and one step of error
    // below.
    EXPECT_GE(alpha_at(surface_, 4, 6), 126);
    EXPECT_LE(alpha_at(surface_, 4, 6), 128);
    EXPECT_GE(alpha_at(surface_, 14, 6), 126);
    EXPECT_LE(alpha_at(surface_, 14, 6), 128);
    EXPECT_EQ(alpha_at(surface_, 5, 6), 255);
    EXPECT_EQ(alpha_at(surface_, 3, 6), 0);
    EXPECT_EQ(alpha_at(surface_, 15, 6), 0);
}

struct StrokedCircle {
    const char *name;
    // The radius and line width are in user units; the zoom turns them into pixels.
    double zoom, r, w;
};

class StrokedCircles : public ContextOnImage, public ::testing::WithParamInterface<StrokedCircle> {};

// A circle of radius r stroked w wide covers the centre +- (r + w / 2),
// rounded outwards, in pixels.
TEST_P(StrokedCircles, CoverTheCentrePlusRadiusAndHalfTheWidth) {
    const StrokedCircle &c = GetParam();
    make(100, 100, c.zoom);
    const double cx = 20, cy = 22;
    jgraphics_set_source_rgba(g_, 0, 0, 1, 1);
    jgraphics_set_line_width(g_, c.w);
    jgraphics_arc(g_, cx, cy, c.r, 0, 2 * pi);
    jgraphics_stroke(g_);
    // Half the stroke lies outside the radius. "Zoomed": 10 + 3 / 2 = 11.5, so the left edge is
    // (20 - 11.5) * 2 = 17 and the right (20 + 11.5) * 2 = 63. "Thin": 10.5 gives 9.5 to 30.5,
    // rounded outwards to 9 and 31.
    const double reach = c.r + c.w / 2;
    const int left = int(std::floor((cx - reach) * c.zoom));
    const int right = int(std::ceil((cx + reach) * c.zoom));
    const int top = int(std::floor((cy - reach) * c.zoom));
    const int bottom = int(std::ceil((cy + reach) * c.zoom));
    const juce::Rectangle<int> ink = inked(surface_);
    // One pixel of slack, since a curve barely touches its outermost column or row and may leave
    // too little there to count as ink.
    EXPECT_NEAR(ink.getX(), left, 1);
    EXPECT_NEAR(ink.getRight(), right, 1);
    EXPECT_NEAR(ink.getY(), top, 1);
    EXPECT_NEAR(ink.getBottom(), bottom, 1);
    // Sideways the slack is allowed inwards only: the ink may stop a pixel short but must not pass
    // the rounded box.
    EXPECT_GE(ink.getX(), left);
    EXPECT_LE(ink.getRight(), right);
    EXPECT_EQ(alpha_at(surface_, int(cx * c.zoom), int(cy * c.zoom)), 0); // a ring
}

INSTANTIATE_TEST_SUITE_P(Cases, StrokedCircles,
                         ::testing::Values(StrokedCircle{"Thin", 1, 10, 1},
                                           StrokedCircle{"Wide", 1, 12, 6},
                                           StrokedCircle{"Zoomed", 2, 10, 3}),
                         [](const auto &test) { return std::string(test.param.name); });

TEST_F(ContextOnImage, AQuarterArcInksOnlyItsQuarter) {
    make(60, 60);
    jgraphics_set_source_rgba(g_, 0, 0, 1, 1);
    jgraphics_set_line_width(g_, 2);
    jgraphics_arc(g_, 30, 30, 20, 0, pi / 2); // right to bottom, clockwise
    jgraphics_stroke(g_);
    const juce::Rectangle<int> ink = inked(surface_);
    // The arc runs from (50, 30) to (30, 50), and half the width adds 1, so the outer edge reaches
    // 30 + 21 = 51. The lower limit 29 leaves one pixel beyond the centre lines; an arc taken the
    // long way round would reach about 9.
    EXPECT_GE(ink.getX(), 29);
    EXPECT_GE(ink.getY(), 29);
    EXPECT_LE(ink.getRight(), 51);
    EXPECT_LE(ink.getBottom(), 51);
}

TEST_F(ContextOnImage, HatchingCoversTheRectWithDiagonals) {
    make(40, 40);
    jgraphics_set_source_rgba(g_, 0, 0, 1, 1);
    jgraphics_set_line_width(g_, 3); // kept: the hatching saves and restores
    // The hatching gets its own line width of 1, different from the 3 set above, so a width that
    // was not restored would show in the next check.
    jgraphics_diagonal_line_fill(g_, 1, 0, 0, 20, 20);
    EXPECT_EQ(jgraphics_get_line_width(g_), 3);
    EXPECT_TRUE(qor::test::path_elements(g_).empty());
    // Strokes from (x0, 0) to (x0 - 20, 20), x0 = 0, 2.5, 5, ... below 40:
    // on the row y = 10.5 they cross x = x0 - 10.5.
    int crossings = 0;
    // Row 10 is sampled at its middle, y = 10.5. Pixels more than half covered are counted, not
    // strokes.
    for (int x = 0; x < 30; ++x)
        crossings += alpha_at(surface_, x, 10) > 128 ? 1 : 0;
    // Eight of the crossings lie left of x = 20: x0 = 12.5 gives x = 2, and so on in steps of 2.5
    // up to x0 = 30, which gives 19.5.
    EXPECT_GE(crossings, 8);
    EXPECT_LT(crossings, 30); // gaps between the strokes
    EXPECT_GT(alpha_at(surface_, 0, 0), 0);
}

struct Unhatched {
    const char *name;
    double p, w, h;
};

class HatchingRefused : public ContextOnImage, public ::testing::WithParamInterface<Unhatched> {};

// A line width of 0 once looped forever and a height of 0 divided by
// zero: such hatching draws nothing and leaves the path alone.
TEST_P(HatchingRefused, DrawsNothingAndKeepsThePath) {
    jgraphics_set_source_rgba(g_, 0, 0, 1, 1);
    // A path is waiting before the call, so the refusal has to come before the first stroke, which
    // would paint this line and use it up.
    jgraphics_move_to(g_, 0, 0);
    jgraphics_line_to(g_, 10, 10);
    const Unhatched &c = GetParam();
    jgraphics_diagonal_line_fill(g_, c.p, 0, 0, c.w, c.h);
    // An empty box covers both ways to fail: hatching that was drawn, and the waiting line being
    // stroked.
    EXPECT_EQ(inked(surface_), juce::Rectangle<int>());
    EXPECT_EQ(qor::test::path_elements(g_).size(), 2u);
}

// Not-a-number compares false with everything, so a guard written as "width <= 0" would let that
// case through; the width has to be shown to be above 0.
INSTANTIATE_TEST_SUITE_P(Cases, HatchingRefused,
                         ::testing::Values(Unhatched{"ZeroLineWidth", 0, 20, 20},
                                           Unhatched{"NegativeLineWidth", -1, 20, 20},
                                           Unhatched{"ZeroHeight", 1, 20, 0},
                                           Unhatched{"ZeroWidth", 1, 0, 20},
                                           Unhatched{"NotANumber", std::nan(""), 20, 20}),
                         [](const auto &test) { return std::string(test.param.name); });

TEST_F(ContextOnImage, HatchingStrokesAPathAlreadyThereWithTheFirstStroke) {
    make(40, 40);
    jgraphics_set_source_rgba(g_, 0, 0, 1, 1);
    jgraphics_move_to(g_, 30, 35);
    jgraphics_line_to(g_, 38, 35);
    // The hatched rectangle is a 4 by 4 corner at the origin, far from the line at y = 35, so ink
    // at (34, 35) can only come from the path that was there before.
    jgraphics_diagonal_line_fill(g_, 1, 0, 0, 4, 4);
    EXPECT_GT(alpha_at(surface_, 34, 35), 0);
}

} // namespace
