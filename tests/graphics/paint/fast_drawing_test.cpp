/*
** tests/graphics/paint/fast_drawing_test.cpp
** The fast calls and image drawing: whole-pixel rects between the two
** mapped, rounded corners, in the current colour whatever the source;
** images scaled into such rects or drawn unscaled at the mapped origin,
** with the current colour's opacity.
*/
#include "tests/graphics/paint/paint_fixture.h"

#include <functional>

namespace {

using namespace qor::test;

class FastDrawing : public PaintTest {
protected:
    // A gradient source, so a call that used the source would show it.
    void gradient_source() {
        t_jpattern *p = jgraphics_pattern_create_linear(0, 0, 100, 0);
        jgraphics_pattern_add_color_stop_rgba(p, 0, 0, 1, 0, 1);
        jgraphics_pattern_add_color_stop_rgba(p, 1, 0, 1, 1, 1);
        jgraphics_set_source(g, p);
        jgraphics_pattern_destroy(p);
    }
};

TEST_F(FastDrawing, RectFillIsWholePixelsBetweenRoundedCorners) {
    struct Case {
        const char *name;
        double zoom;
        std::function<void(t_jgraphics *)> transform;
        double x, y, w, h;
        Box expected;
    } cases[] = {
        {"whole", 1, [](t_jgraphics *) {}, 10, 20, 30, 5, {10, 20, 40, 25}},
        {"halves round up", 1, [](t_jgraphics *) {}, 10.5, 20.5, 30, 5, {11, 21, 41, 26}},
        {"just below half", 1, [](t_jgraphics *) {}, 10.49, 20, 30.02, 5, {10, 20, 41, 25}},
        {"zoom 2", 2, [](t_jgraphics *) {}, 5.25, 10, 10, 2.5, {11, 20, 31, 25}},
        {"user matrix",
         1,
         [](t_jgraphics *c) {
             jgraphics_translate(c, 7, 3);
             jgraphics_scale(c, 2, 2);
         },
         1,
         1,
         4,
         4,
         {9, 5, 17, 13}},
        {"width 0", 1, [](t_jgraphics *) {}, 10, 10, 0, 10, {0, 0, 0, 0}},
        {"negative height", 1, [](t_jgraphics *) {}, 10, 10, 10, -5, {0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        open(c.zoom);
        c.transform(g);
        jgraphics_set_source_rgb(g, 1, 0, 0);
        gradient_source(); // the current colour stays red
        jgraphics_rectangle_fill_fast(g, c.x, c.y, c.w, c.h);
        EXPECT_EQ(inked(), c.expected);
        if (c.expected.right > 0) {
            EXPECT_EQ(at(c.expected.left, c.expected.top), OPAQUE_RED);
            EXPECT_EQ(at(c.expected.right - 1, c.expected.bottom - 1), OPAQUE_RED);
        }
    }
}

TEST_F(FastDrawing, RectOutlineAndLineWidthsFollowTheMapping) {
    jgraphics_set_source_rgb(g, 0, 0, 1);
    jgraphics_rectangle_draw_fast(g, 10, 10, 30, 20, 2);
    EXPECT_EQ(inked(), (Box{10, 10, 40, 30}));
    EXPECT_EQ(at(11, 20), OPAQUE_BLUE);
    EXPECT_EQ(at(12, 20), CLEAR) << "two pixels thick";
    EXPECT_EQ(at(20, 20), CLEAR) << "an outline";

    open(2);
    jgraphics_set_source_rgb(g, 0, 0, 1);
    jgraphics_rectangle_draw_fast(g, 5, 5, 15, 10, 1.5);
    EXPECT_EQ(inked(), (Box{10, 10, 40, 30}));
    EXPECT_EQ(at(12, 20), OPAQUE_BLUE) << "1.5 at zoom 2: three pixels";
    EXPECT_EQ(at(13, 20), CLEAR);

    open(2);
    jgraphics_set_source_rgb(g, 0, 0, 1);
    jgraphics_line_draw_fast(g, 10, 20, 40, 20, 2); // pixels 20..80 on row 40, 4 thick
    EXPECT_EQ(inked(), (Box{20, 38, 80, 42}));
}

TEST_F(FastDrawing, ImageScaledIntoTheMappedRectWithTheCurrentOpacity) {
    t_jsurface *image = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 8, 8);
    image->image.clear({0, 0, 8, 8}, juce::Colours::blue);
    image->image.clear({4, 0, 4, 8}, juce::Colours::red);
    open(2);
    jgraphics_translate(g, 5, 0);
    // The right half (red) of the image into 10 x 10 user units at (5, 5).
    jgraphics_image_surface_draw(g, image, qrect{4, 0, 4, 8}, qrect{0, 5, 10, 10});
    EXPECT_EQ(inked(), (Box{10, 10, 30, 30}));
    EXPECT_EQ(at(10, 10), OPAQUE_RED);
    EXPECT_EQ(at(29, 29), OPAQUE_RED);

    open(1);
    jgraphics_set_source_rgba(g, 0, 0, 0, 0.5);
    jgraphics_image_surface_draw(g, image, qrect{0, 0, 4, 8}, qrect{0, 0, 4, 8});
    EXPECT_EQ(at(1, 1).b, 255);
    EXPECT_NEAR(at(1, 1).a, 128, 1) << "half the current colour's opacity";

    // Unscaled at the mapped origin, rounded to nearest with ties to even.
    struct Case {
        double zoom, tx;
        int left;
    } cases[] = {{1, 10, 10}, {1, 10.5, 10}, {1, 11.5, 12}, {1, 11.6, 12}, {2, 3.25, 6}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << " translate " << c.tx);
        open(c.zoom);
        jgraphics_translate(g, c.tx, 0);
        jgraphics_image_surface_draw_fast(g, image);
        EXPECT_EQ(inked(), (Box{c.left, 0, c.left + 8, 8})) << "unscaled at any zoom";
    }
    jgraphics_surface_destroy(image);

    // No surface, or one without image: nothing.
    open(1);
    jgraphics_image_surface_draw_fast(g, nullptr);
    jgraphics_image_surface_draw(g, nullptr, qrect{0, 0, 1, 1}, qrect{0, 0, 1, 1});
    EXPECT_EQ(inked(), (Box{0, 0, 0, 0}));
    // An empty part of an image: nothing, at no scale.
    image = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 8, 8);
    image->image.clear({0, 0, 8, 8}, juce::Colours::red);
    for (qrect part : {qrect{0, 0, 0, 8}, qrect{0, 0, 8, 0.4}, qrect{4, 4, -2, 2}})
        jgraphics_image_surface_draw(g, image, part, qrect{0, 0, 50, 50});
    EXPECT_EQ(inked(), (Box{0, 0, 0, 0}));
    jgraphics_surface_destroy(image);
}

} // namespace
