/*
** tests/graphics/paint/component_paint_window_test.cpp
** What a user sees: a plain component in a desktop window paints through
** a context around the graphics object its paint call lends, with a view
** zoom of 2 and an offset, over an opaque background it fills first. The
** window's pixels, read back from the X server, equal the offscreen
** rendering of the same calls.
*/
#include "support/window_grab.h"

#include "graphics/context/context_create.h"
#include "graphics/paint/paint.h"

#include "qor/jgraphics.h"

#include <gtest/gtest.h>

namespace {

using qor::test::WindowGrab;

constexpr int W = 160, H = 120;
const juce::AffineTransform VIEW = juce::AffineTransform::scale(2).translated(7, 5);

// A box's painting: shapes with whole and half-pixel edges, a stroke, a
// gradient, the fast calls and an image.
void paint_calls(t_jgraphics *g, t_jsurface *image) {
    jgraphics_set_source_rgba(g, 0.9, 0.2, 0.1, 1);
    jgraphics_rectangle(g, 2, 3, 20, 12.25);
    jgraphics_fill(g);
    jgraphics_set_source_rgba(g, 0.1, 0.3, 0.8, 0.6);
    jgraphics_set_line_width(g, 1.5);
    jgraphics_arc(g, 40, 20, 12, 0, 5);
    jgraphics_stroke(g);
    t_jpattern *p = jgraphics_pattern_create_linear(5, 30, 60, 30);
    jgraphics_pattern_add_color_stop_rgba(p, 0, 1, 1, 0, 1);
    jgraphics_pattern_add_color_stop_rgba(p, 1, 0, 0.5, 0.5, 0.7);
    jgraphics_set_source(g, p);
    jgraphics_pattern_destroy(p);
    jgraphics_rectangle_rounded(g, 5, 35, 55, 14, 6, 6);
    jgraphics_fill(g);
    jgraphics_set_source_rgb(g, 0.2, 0.7, 0.2);
    jgraphics_rectangle_fill_fast(g, 60.3, 4, 10, 8.5);
    jgraphics_line_draw_fast(g, 55, 45, 72, 52, 1);
    jgraphics_image_surface_draw(g, image, qrect{0, 0, 4, 4}, qrect{62, 20, 8, 8});
}

// The component paints over its opaque background through a context.
struct BoxLike : juce::Component {
    t_jsurface *image = nullptr;
    int painted = 0;
    void paint(juce::Graphics &out) override {
        out.fillAll(juce::Colour(0xff303840));
        t_jgraphics *g = jgraphics_create_internal(&out, VIEW, W / 2.0, H / 2.0);
        paint_calls(g, image);
        jgraphics_destroy(g);
        ++painted;
    }
};

t_jsurface *small_image() {
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 4, 4);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++) {
            const jrgba c{x / 3.0, y / 3.0, 1 - x / 3.0, 1};
            jgraphics_image_surface_set_pixel(s, x, y, c);
        }
    return s;
}

TEST(ComponentPaintWindow, WindowShowsWhatOffscreenDrawingDraws) {
    WindowGrab grab;
    if (grab.failure().rfind("Xvfb could not be started", 0) == 0)
        GTEST_SKIP() << grab.failure();
    ASSERT_TRUE(grab.ready()) << grab.failure();
    t_jsurface *image = small_image();

    BoxLike box;
    box.image = image;
    box.setOpaque(true);
    box.setSize(W, H);
    ASSERT_TRUE(grab.show(box)) << grab.failure();
    EXPECT_GE(box.painted, 1);
    const juce::Image shown = grab.pixels();
    ASSERT_TRUE(shown.isValid());

    // The same calls offscreen, on the same background.
    juce::Image expected(juce::Image::ARGB, W, H, true);
    {
        juce::Graphics out(expected);
        BoxLike offscreen;
        offscreen.image = image;
        offscreen.paint(out);
    }
    int differing = 0, inked = 0;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            const juce::Colour e = expected.getPixelAt(x, y), s = shown.getPixelAt(x, y);
            if (e != juce::Colour(0xff303840))
                ++inked;
            if ((e.getARGB() & 0xffffff) != (s.getARGB() & 0xffffff) && differing++ < 5)
                ADD_FAILURE() << "pixel " << x << ", " << y << ": window "
                              << s.toDisplayString(false) << ", offscreen "
                              << e.toDisplayString(false);
        }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(inked, W * H / 5) << "the calls drew something";
    jgraphics_surface_destroy(image);
}

} // namespace
