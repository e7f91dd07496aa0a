/*
** tests/graphics/paint/fill_test.cpp
** Filling and painting offscreen, pixels read back: exact colours inside
** shapes with whole-pixel edges, half coverage on half-pixel edges,
** nothing outside; the alpha of a fill never sticks to the source; the
** colour sources through the channel scales and offsets; patterns placed
** by their matrices.
*/
#include "tests/graphics/paint/paint_fixture.h"

#include "graphics/context/context_record.h"
#include "graphics/paint/paint.h"
#include "graphics/paint/pattern_record.h"

#include <cmath>
#include <functional>

namespace {

using namespace qor::test;

// Checks filling by drawing into an offscreen surface and comparing single pixels, inked bounds or
// whole images. A typical case opens a fresh surface, sets the source, builds a path, fills it and
// reads back; the order matters because sources and paths take effect under the matrix of the
// moment. Other tests look into the context's state to follow pattern references and the current
// colour. The last group compares the direct fill of rectangles with traced outlines, which must
// agree pixel for pixel.
bool half(int alpha) { return alpha >= 126 && alpha <= 128; }

class Fill : public PaintTest {};

TEST_F(Fill, RectEdgesOnWholeAndHalfPixels) {
    struct Case {
        const char *name;
        double zoom;
        std::function<void(t_jgraphics *)> transform;
        double x, y, w, h;
        // Expected in pixels: the fully covered rect and whether each
        // edge column or row next to it is half covered.
        int left, top, right, bottom;
        // These describe the columns just outside left and right. A rect from 10.5 to 40.5 covers
        // columns 11 to 39 fully and 10 and 40 by half, hence left 11 and right 40. At zoom 2, x
        // 5.25 and width 15 give the same edges.
        bool half_left, half_right;
    } cases[] = {
        {"whole pixels", 1, [](t_jgraphics *) {}, 10, 20, 30, 40, 10, 20, 40, 60, false, false},
        {"half-pixel sides", 1, [](t_jgraphics *) {}, 10.5, 20, 30, 40, 11, 20, 40, 60, true, true},
        {"zoom 2", 2, [](t_jgraphics *) {}, 5, 10, 15, 20, 10, 20, 40, 60, false, false},
        {"zoom 2, quarter units", 2, [](t_jgraphics *) {}, 5.25, 10, 15, 20, 11, 20, 40, 60, true,
         true},
        {"user translate and scale", 1,
         [](t_jgraphics *c) {
             // Translating first keeps the offset unscaled: x runs from 10 to 10 + 3 * 10 = 40 and
             // y from 20 to 20 + 4 * 10 = 60.
             jgraphics_translate(c, 10, 20);
             jgraphics_scale(c, 3, 4);
         },
         0, 0, 10, 10, 10, 20, 40, 60, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        open(c.zoom);
        c.transform(g);
        jgraphics_set_source_rgba(g, 1, 0, 0, 1);
        jgraphics_rectangle(g, c.x, c.y, c.w, c.h);
        jgraphics_fill(g);
        // The sides are sampled halfway down, away from the corners, so that only the vertical
        // edge affects the coverage.
        const int mid = (c.top + c.bottom) / 2;
        EXPECT_EQ(at(c.left, c.top), OPAQUE_RED);
        EXPECT_EQ(at(c.right - 1, c.bottom - 1), OPAQUE_RED);
        // Top and bottom fall on whole pixels in every case, so the rows next to them must be
        // untouched. Right and bottom are exclusive.
        EXPECT_EQ(at(c.left, c.top - 1), CLEAR);
        EXPECT_EQ(at(c.left, c.bottom), CLEAR);
        const Rgba8 before = at(c.left - 1, mid), after = at(c.right, mid);
        EXPECT_TRUE(c.half_left ? half(before.a) : before.a == 0) << before;
        EXPECT_TRUE(c.half_right ? half(after.a) : after.a == 0) << after;
        // Partial coverage may reach one column at most; the second one out stays clear.
        EXPECT_EQ(at(c.left - 2, mid), CLEAR);
        EXPECT_EQ(at(c.right + 1, mid), CLEAR);
    }
}

TEST_F(Fill, FillRuleDecidesNestedShapes) {
    // Both rects are drawn in the same direction, so (40, 40) is enclosed twice. Rule 0 counts
    // windings and fills it; rule 1 fills odd counts only and leaves a hole.
    for (int rule : {0, 1}) {
        open(1);
        jgraphics_set_fill_rule(g, t_jgraphics_fill_rule(rule));
        jgraphics_set_source_rgba(g, 0, 0, 1, 1);
        jgraphics_rectangle(g, 10, 10, 60, 60);
        jgraphics_rectangle(g, 30, 30, 20, 20);
        jgraphics_fill(g);
        EXPECT_EQ(at(15, 15), OPAQUE_BLUE);
        EXPECT_EQ(at(40, 40), rule == 0 ? OPAQUE_BLUE : CLEAR) << "rule " << rule;
    }
}

TEST_F(Fill, PreserveFormsKeepThePathAndOthersEmptyIt) {
    struct Case {
        const char *name;
        // A plain function pointer is enough: the lambdas capture nothing and only supply the
        // alpha argument.
        void (*paint)(t_jgraphics *);
        bool keeps;
    } cases[] = {
        {"fill", jgraphics_fill, false},
        {"fill_preserve", jgraphics_fill_preserve, true},
        {"fill_with_alpha", [](t_jgraphics *c) { jgraphics_fill_with_alpha(c, 0.5); }, false},
        {"fill_preserve_with_alpha",
         [](t_jgraphics *c) { jgraphics_fill_preserve_with_alpha(c, 0.5); }, true},
        {"stroke", jgraphics_stroke, false},
        {"stroke_preserve", jgraphics_stroke_preserve, true},
        {"stroke_with_alpha", [](t_jgraphics *c) { jgraphics_stroke_with_alpha(c, 0.5); }, false},
        {"stroke_preserve_with_alpha",
         [](t_jgraphics *c) { jgraphics_stroke_preserve_with_alpha(c, 0.5); }, true},
        {"paint", jgraphics_paint, true},
        {"paint_with_alpha", [](t_jgraphics *c) { jgraphics_paint_with_alpha(c, 0.5); }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Preserving calls leave their path behind; without this it would be carried into the next
        // case.
        jgraphics_new_path(g);
        jgraphics_rectangle(g, 10, 10, 20, 20);
        c.paint(g);
        // The paint calls count as keeping because they cover the clip and do not use up the path.
        EXPECT_EQ(g->path.isEmpty(), !c.keeps);
    }
}

// The alpha of one fill applies to that fill only, for every kind of
// source: a later fill with alpha 1 paints opaque.
TEST_F(Fill, AlphaOfOneFillDoesNotStick) {
    t_jsurface *white = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 4, 4);
    white->image.clear(white->image.getBounds(), juce::Colours::white);
    struct Case {
        const char *name;
        // Called only after open(), so that the source is set on the context the case draws with.
        std::function<void()> source;
    } cases[] = {
        {"colour", [&] { jgraphics_set_source_rgb(g, 1, 0, 0); }},
        {"shared", [&] { jgraphics_set_source_shared(g); }},
        {"image", [&] { jgraphics_set_source_surface(g, white, 0, 0); }},
        {"gradient",
         [&] {
             t_jpattern *p = jgraphics_pattern_create_linear(0, 0, 100, 0);
             jgraphics_pattern_add_color_stop_rgba(p, 0, 1, 0, 0, 1);
             jgraphics_pattern_add_color_stop_rgba(p, 1, 0, 0, 1, 1);
             jgraphics_set_source(g, p);
             jgraphics_pattern_destroy(p);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        open(1);
        c.source();
        jgraphics_rectangle(g, 0, 0, 50, 50);
        // The preserving form keeps the rect for the second fill, which must cover the very same
        // pixels.
        jgraphics_fill_preserve_with_alpha(g, 0.5);
        EXPECT_TRUE(half(at(10, 10).a)) << at(10, 10);
        jgraphics_fill(g);
        // Had the alpha of 0.5 stuck, the second layer would only bring the pixel from about 128
        // to about 191.
        EXPECT_EQ(at(10, 10).a, 255) << "the second fill is opaque";
    }
    jgraphics_surface_destroy(white);
}

TEST_F(Fill, SettingTheCurrentSourceAgainKeepsItAndItsCount) {
    t_jpattern *p = jgraphics_pattern_create_rgba(0, 1, 0, 1);
    jgraphics_set_source(g, p);
    // One reference belongs to the creator and one to the context.
    EXPECT_EQ(p->references, 2);
    jgraphics_set_source(g, p);
    // Setting the same pattern must neither add a reference nor drop the one the source relies on.
    EXPECT_EQ(p->references, 2);
    EXPECT_EQ(g->state->source, p);
    jgraphics_set_source(g, nullptr);
    EXPECT_EQ(p->references, 1) << "released";
    EXPECT_EQ(g->state->source, nullptr);
    jgraphics_pattern_destroy(p);
    // Without a source, fills use the toolkit's default: opaque black.
    jgraphics_rectangle(g, 0, 0, 10, 10);
    jgraphics_fill(g);
    EXPECT_EQ(at(5, 5), (Rgba8{0, 0, 0, 255}));
}

// A pattern set as the source keeps the user matrix of that moment.
TEST_F(Fill, SourceKeepsTheUserMatrixItWasSetUnder) {
    t_jpattern *p = jgraphics_pattern_create_linear(0, 0, 10, 0);
    jgraphics_pattern_add_color_stop_rgba(p, 0, 1, 0, 0, 1);
    jgraphics_pattern_add_color_stop_rgba(p, 1, 0, 0, 1, 1);
    jgraphics_translate(g, 50, 0);
    jgraphics_set_source(g, p);
    jgraphics_pattern_destroy(p);
    // Resetting the matrix after the source is set must not move the gradient, which keeps running
    // from 50 to 60. Placed by the matrix at fill time it would run from 0 to 10, and column 45
    // would be blue.
    jgraphics_identity_matrix(g);
    jgraphics_rectangle(g, 0, 0, 100, 10);
    jgraphics_fill(g);
    EXPECT_EQ(at(45, 5), OPAQUE_RED) << "before the gradient's start, moved to 50";
    EXPECT_EQ(at(65, 5), OPAQUE_BLUE);
}

TEST_F(Fill, ColourSourcesThroughChannelScalesAndOffsets) {
    struct Case {
        const char *name;
        // Each channel becomes in * scale + offset and is limited to 0 to 1 when converted to
        // bytes. In the last case red is 0.75 * 2 = 1.5, giving 255, and blue is 0.5 - 1 = -0.5,
        // giving 0.
        double scale[4], offset[4], in[4];
        Rgba8 expected;
    } cases[] = {
        {"half alpha", {1, 1, 1, 0.5}, {0, 0, 0, 0}, {1, 0, 0, 1}, {255, 0, 0, 128}},
        {"offsets", {1, 1, 1, 1}, {0, 0.5, 0, 0}, {1, 0, 0, 1}, {255, 128, 0, 255}},
        {"both, clamped when converted",
         {2, 1, 1, 1},
         {0, 0, -1, 0},
         {0.75, 0, 0.5, 1},
         {255, 0, 0, 255}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        open(1);
        jgraphics_scale_source_rgba(g, c.scale[0], c.scale[1], c.scale[2], c.scale[3]);
        jgraphics_translate_source_rgba(g, c.offset[0], c.offset[1], c.offset[2], c.offset[3]);
        jgraphics_set_source_rgba(g, c.in[0], c.in[1], c.in[2], c.in[3]);
        // Read straight after the colour is set, before any drawing: scales and offsets are
        // already worked into it.
        const juce::Colour current = g->state->colour;
        EXPECT_EQ(
            (Rgba8{current.getRed(), current.getGreen(), current.getBlue(), current.getAlpha()}),
            c.expected)
            << "the current colour";
        jgraphics_rectangle(g, 0, 0, 10, 10);
        jgraphics_fill(g);
        // Drawn pixels get a tolerance, because blending and premultiplied storage can round a
        // translucent colour by a step.
        EXPECT_PRED2(near_rgba, at(5, 5), c.expected) << "the source";
        // The fast calls take the current colour and not the source, so they need a check of their
        // own.
        jgraphics_rectangle_fill_fast(g, 20, 0, 10, 10);
        EXPECT_PRED2(near_rgba, at(25, 5), c.expected) << "the fast calls";
    }
    // The record form, rgb with alpha 1, and null records.
    open(1);
    const jrgba blue{0, 0, 1, 1};
    jgraphics_set_source_jrgba(g, &blue);
    EXPECT_EQ(g->state->colour, juce::Colour(0xff0000ff));
    // A null record changes nothing: the blue set before stays current.
    jgraphics_set_source_jrgba(g, nullptr);
    EXPECT_EQ(g->state->colour, juce::Colour(0xff0000ff));
    jgraphics_set_source_rgb(g, 0, 1, 0);
    EXPECT_EQ(g->state->colour, juce::Colour(0xff00ff00));
}

// A new colour does not reach a pattern someone else holds.
TEST_F(Fill, NewColourLeavesAHeldSourceAlone) {
    jgraphics_set_source_rgb(g, 1, 0, 0);
    // The extra reference stands for another owner. While it exists, a new colour must go into a
    // different pattern instead of overwriting this one.
    t_jpattern *held = jgraphics_pattern_reference(g->state->source);
    jgraphics_set_source_rgb(g, 0, 0, 1);
    EXPECT_NE(g->state->source, held);
    EXPECT_EQ(held->getFillType({}, 1).colour, juce::Colour(0xffff0000));
    jgraphics_pattern_destroy(held);
    jgraphics_save(g); // the saved state holds the source too
    // If green were written into the pattern shared with the saved state, the restore would bring
    // back green instead of blue.
    jgraphics_set_source_rgb(g, 0, 1, 0);
    jgraphics_restore(g);
    jgraphics_rectangle(g, 0, 0, 10, 10);
    jgraphics_fill(g);
    EXPECT_EQ(at(5, 5), OPAQUE_BLUE);
}

TEST_F(Fill, RadialReachesItsLastStopAtTheDistanceOfPointTwo) {
    // The centre is (50, 50) and the second point (100, 50), so the last stop is reached 50 units
    // out in every direction.
    t_jpattern *p = jgraphics_pattern_create_radial(50, 50, 0, 100, 50, 10);
    jgraphics_pattern_add_color_stop_rgba(p, 0, 1, 0, 0, 1);
    jgraphics_pattern_add_color_stop_rgba(p, 1, 0, 0, 1, 1);
    jgraphics_set_source(g, p);
    jgraphics_pattern_destroy(p);
    jgraphics_paint(g);
    EXPECT_GE(at(50, 50).r, 250) << "the centre pixel";
    // Pixel centres 50.5 units away and more show the last stop; the
    // radii (0 and 10) change nothing.
    for (auto [x, y] : {std::pair{0, 0}, {99, 99}, {86, 86}, {14, 14}})
        EXPECT_EQ(at(x, y), OPAQUE_BLUE) << x << ", " << y;
    for (auto [x, y] : {std::pair{0, 50}, {99, 50}, {50, 0}})
        EXPECT_GE(at(x, y).b, 250) << "49.5 units away: nearly the last stop";
    // The centre of this pixel is 25.5 units out, 0.51 of the way, so red is about 125 and blue
    // about 130.
    const Rgba8 between = at(75, 50);
    EXPECT_NEAR(between.r, 128, 4);
    EXPECT_NEAR(between.b, 128, 4);
}

TEST_F(Fill, ImageSourcesRepeatFromWhereTheyArePlaced) {
    // The left two columns are red and the right two blue, so a shift by a single pixel changes
    // the pattern.
    t_jsurface *tile = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 4, 4);
    tile->image.clear({0, 0, 2, 4}, juce::Colours::red);
    tile->image.clear({2, 0, 2, 4}, juce::Colours::blue);
    jgraphics_set_source_surface(g, tile, 11, 0);
    jgraphics_surface_destroy(tile); // the source holds it
    jgraphics_paint(g);
    for (int x = 0; x < 40; x++) {
        // The remainder is negative left of the origin in C++, hence the added 4: x 0 gives -11 %
        // 4 = -3, then 1, a red column. The repeat must extend to both sides of 11.
        const int in_tile = ((x - 11) % 4 + 4) % 4;
        EXPECT_EQ(at(x, 3), in_tile < 2 ? OPAQUE_RED : OPAQUE_BLUE) << x;
    }
}

TEST_F(Fill, SharedSourceIsTheCheckerboard) {
    jgraphics_set_source_shared(g);
    jgraphics_paint(g);
    // The cells are single pixels: an odd sum of x and y is bright and an even one dark, starting
    // with dark at (0, 0).
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++)
            EXPECT_EQ(at(x, y).r, (x + y) % 2 ? 255 : 0) << x << ", " << y;
}

TEST_F(Fill, PaintFillsTheClip) {
    jgraphics_clip(g, 20, 30, 10, 5);
    jgraphics_set_source_rgba(g, 1, 0, 0, 1);
    jgraphics_paint(g);
    // No path was drawn, so the clip alone bounds the paint. The box's right and bottom are
    // exclusive: 20 + 10 and 30 + 5.
    EXPECT_EQ(inked(), (Box{20, 30, 30, 35}));
    EXPECT_EQ(at(25, 32), OPAQUE_RED);
    jgraphics_set_source_rgba(g, 0, 0, 1, 1);
    jgraphics_paint_with_alpha(g, 0.5);
    // Half-opaque blue over opaque red leaves about half of each, and the pixel stays opaque.
    EXPECT_PRED2(near_rgba, at(25, 32), (Rgba8{128, 0, 128, 255}));
}

} // namespace

namespace {

using namespace qor::test;

// Rects on whole pixels are filled as integer rects; every other outline
// is traced. Both must give the pixels tracing gives.
class RectFill : public PaintTest {
protected:
    // The surface is opened first, because source and outline both act on the new context and its
    // zoom.
    juce::Image fill_with(const std::function<void()> &source, double zoom,
                          const std::function<void(t_jgraphics *)> &outline) {
        open(zoom);
        source();
        outline(g);
        jgraphics_fill(g);
        // A juce::Image is a handle to shared pixels. The copy keeps this result independent of
        // the surface, so that two fills can be compared afterwards.
        return surface->image.createCopy();
    }
};

TEST_F(RectFill, WholePixelRectsFillAsTracedOutlinesDo) {
    // The negative size names the same area as the first case, from 40 - 30 = 10. At zoom 2, x 5.5
    // lands on pixel 11 and is whole, while 10.5 at zoom 1 is not.
    struct Case {
        const char *name;
        double zoom, x, y, w, h;
    } cases[] = {
        {"whole", 1, 10, 10, 30, 20},
        {"negative size", 1, 40, 30, -30, -20},
        {"half", 1, 10.5, 10, 30, 20},
        {"zoom 2", 2, 5, 5, 15, 10},
        {"zoom 2, half units", 2, 5.5, 5, 15, 10},
    };
    // Both sources are partly transparent, so a pixel covered twice or blended differently would
    // show. The gradient also reveals a shift in where the source is placed.
    const std::function<void()> sources[] = {
        [this] { jgraphics_set_source_rgba(g, 0.2, 0.6, 0.9, 0.5); },
        [this] {
            t_jpattern *p = jgraphics_pattern_create_linear(0, 0, 60, 30);
            jgraphics_pattern_add_color_stop_rgba(p, 0, 1, 0, 0, 1);
            jgraphics_pattern_add_color_stop_rgba(p, 1, 0, 0, 1, 0.5);
            jgraphics_set_source(g, p);
            jgraphics_pattern_destroy(p);
        },
    };
    for (const Case &c : cases)
        for (size_t s = 0; s < std::size(sources); s++) {
            SCOPED_TRACE(testing::Message() << c.name << ", source " << s);
            // A single closed rectangle, the outline that can be filled as an integer rect when
            // its edges fall on whole pixels.
            const juce::Image as_rect = fill_with(sources[s], c.zoom, [&](t_jgraphics *ctx) {
                jgraphics_rectangle(ctx, c.x, c.y, c.w, c.h);
            });
            // The same outline with one more point along its top edge is
            // no longer one rectangle, so it is traced.
            const juce::Image traced = fill_with(sources[s], c.zoom, [&](t_jgraphics *ctx) {
                jgraphics_move_to(ctx, c.x, c.y);
                jgraphics_line_to(ctx, c.x + c.w / 2, c.y);
                jgraphics_line_to(ctx, c.x + c.w, c.y);
                jgraphics_line_to(ctx, c.x + c.w, c.y + c.h);
                jgraphics_line_to(ctx, c.x, c.y + c.h);
                jgraphics_close_path(ctx);
            });
            int differing = 0;
            // Counting over the whole surface also catches stray pixels outside the shape, and
            // reports one number instead of a failure for each pixel.
            for (int y = 0; y < H; y++)
                for (int x = 0; x < W; x++)
                    differing += as_rect.getPixelAt(x, y) != traced.getPixelAt(x, y);
            EXPECT_EQ(differing, 0);
            // Two blank images would be equal as well. This looks at the traced fill, the last one
            // drawn, and equality extends the result to the other.
            EXPECT_GT(inked().right, 0);
        }
}

TEST_F(RectFill, FourCornersThatAreNoRectangleAreTraced) {
    jgraphics_set_source_rgb(g, 1, 0, 0);
    jgraphics_move_to(g, 10, 10);
    jgraphics_line_to(g, 50, 10);
    jgraphics_line_to(g, 50, 50);
    // The last corner is at x 20 instead of 10, so the left side slants. In row 45 it lies near x
    // 19, which leaves (12, 45) outside the shape but inside its bounding box.
    jgraphics_line_to(g, 20, 50);
    jgraphics_close_path(g);
    jgraphics_fill(g);
    EXPECT_EQ(at(45, 45), OPAQUE_RED);
    EXPECT_EQ(at(12, 45), CLEAR) << "outside the slanted side";
    // Two rectangles in one path are both filled.
    jgraphics_rectangle(g, 60, 10, 10, 10);
    // The fill above emptied the path, so it now holds just these two rects. A fill limited to the
    // first would miss (85, 15), and one of the common bounds would colour the gap at (75, 15).
    jgraphics_rectangle(g, 80, 10, 10, 10);
    jgraphics_fill(g);
    EXPECT_EQ(at(85, 15), OPAQUE_RED);
    EXPECT_EQ(at(75, 15), CLEAR);
}

} // namespace
