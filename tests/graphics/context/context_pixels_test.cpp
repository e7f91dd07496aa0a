// What contexts, clips, groups and line settings leave on the pixels of
// an image surface.
#include "context_fixture.h"
#include "ink.h"

namespace {

using qor::test::alpha_at;
using qor::test::Bytes;
using qor::test::bytes_at;
using qor::test::ContextOnImage;
using qor::test::inked;

const Bytes red{255, 0, 0, 255}, clear{0, 0, 0, 0};

TEST(ContextPixels, WithoutSurfaceTheOnePixelTakesTheInk) {
    t_jgraphics *g = jgraphics_create(nullptr);
    jgraphics_set_source_rgba(g, 1, 0, 0, 1);
    jgraphics_paint(g);
    EXPECT_EQ(bytes_at(jgraphics_get_target(g), 0, 0), red);
    jgraphics_destroy(g);
}

TEST_F(ContextOnImage, TheZoomScalesWhatIsDrawn) {
    make(40, 30, 2);
    jgraphics_set_source_rgba(g_, 1, 0, 0, 1);
    jgraphics_translate(g_, 1, 1);
    jgraphics_rectangle(g_, 2, 3, 5, 4); // (3, 4)-(8, 8) in the path, twice that in pixels
    jgraphics_fill(g_);
    EXPECT_EQ(inked(surface_), juce::Rectangle<int>(6, 8, 10, 8));
    EXPECT_EQ(bytes_at(surface_, 10, 10), red);
}

struct PaintedClip {
    const char *name;
    double zoom, x, y, w, h;
    juce::Rectangle<int> ink;
};

class ClipPixels : public ContextOnImage, public ::testing::WithParamInterface<PaintedClip> {};

TEST_P(ClipPixels, PaintingFillsTheTruncatedClipExactly) {
    const PaintedClip &c = GetParam();
    make(40, 30, c.zoom);
    jgraphics_clip(g_, c.x, c.y, c.w, c.h);
    jgraphics_set_source_rgba(g_, 1, 0, 0, 1);
    jgraphics_paint(g_);
    EXPECT_EQ(inked(surface_), c.ink);
    EXPECT_EQ(bytes_at(surface_, c.ink.getX(), c.ink.getY()), red); // whole pixels only
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClipPixels,
    ::testing::Values(PaintedClip{"Whole", 1, 2, 3, 10, 5, {2, 3, 10, 5}},
                      PaintedClip{"Fractions", 1, 1.7, 2.2, 3.9, 4.9, {1, 2, 4, 5}},
                      PaintedClip{"Zoomed", 2, 0.3, 0.3, 2, 2, {0, 0, 4, 4}}),
    [](const auto &test) { return std::string(test.param.name); });

TEST_F(ContextOnImage, RestoreLiftsTheClip) {
    jgraphics_save(g_);
    jgraphics_clip(g_, 0, 0, 5, 5);
    jgraphics_restore(g_);
    jgraphics_set_source_rgba(g_, 1, 0, 0, 1);
    jgraphics_paint(g_);
    EXPECT_EQ(inked(surface_), juce::Rectangle<int>(0, 0, 40, 30));
}

// A group on a context made on an image covers the whole image: what is
// drawn far from the origin comes back when the group is painted.
TEST_F(ContextOnImage, AGroupOnAnImageKeepsWhatIsDrawnAnywhere) {
    jgraphics_push_group(g_);
    jgraphics_set_source_rgba(g_, 1, 0, 0, 1);
    jgraphics_rectangle(g_, 30, 20, 5, 5);
    jgraphics_fill(g_);
    EXPECT_EQ(inked(surface_), juce::Rectangle<int>()); // the target sees nothing yet
    jgraphics_pop_group_to_source(g_);
    jgraphics_paint(g_);
    EXPECT_EQ(inked(surface_), juce::Rectangle<int>(30, 20, 5, 5));
    EXPECT_EQ(bytes_at(surface_, 32, 22), red);
}

TEST_F(ContextOnImage, AGroupPaintedAtHalfAlphaBlendsOnce) {
    jgraphics_push_group(g_);
    jgraphics_set_source_rgba(g_, 1, 0, 0, 1);
    jgraphics_paint(g_);
    jgraphics_pop_group_to_source(g_);
    jgraphics_paint_with_alpha(g_, 0.5);
    EXPECT_NEAR(alpha_at(surface_, 5, 5), 128, 1);
}

struct CapCase {
    const char *name;
    int cap;
    juce::Rectangle<int> ink;
};

class LineCaps : public ContextOnImage, public ::testing::WithParamInterface<CapCase> {};

// A line from (10, 15) to (20, 15), 4 wide: butt ends at its points, round
// and square go 2 further (any unknown cap strokes square).
TEST_P(LineCaps, EndTheStrokeAsTheyAreNamed) {
    jgraphics_set_line_cap(g_, t_jgraphics_line_cap(GetParam().cap));
    jgraphics_set_line_width(g_, 4);
    jgraphics_set_source_rgba(g_, 1, 0, 0, 1);
    jgraphics_move_to(g_, 10, 15);
    jgraphics_line_to(g_, 20, 15);
    jgraphics_stroke(g_);
    EXPECT_EQ(inked(surface_, 2), GetParam().ink);
    if (GetParam().cap != 1) {
        EXPECT_EQ(alpha_at(surface_, GetParam().ink.getX(), 13), 255); // a square corner
    }
}

INSTANTIATE_TEST_SUITE_P(Caps, LineCaps,
                         ::testing::Values(CapCase{"Butt", 0, {10, 13, 10, 4}},
                                           CapCase{"Round", 1, {8, 13, 14, 4}},
                                           CapCase{"Square", 2, {8, 13, 14, 4}},
                                           CapCase{"Unknown", 7, {8, 13, 14, 4}}),
                         [](const auto &test) { return std::string(test.param.name); });

} // namespace
