/*
** tests/boxes/layers/box_layer_test.cpp
** Box layers on a small view: an image made once and reused until it is
** stale or its pixel size changes, sizes taken from the box, zooms up to
** 4 and device scales, the image copied pixel for pixel or scaled into
** the view's context, and layers marked stale or removed in every view.
*/
#include "boxes/base/box_view_fixture.h"

#include "qor/jgraphics.h"
#include "qor/message.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace qor::test;

// Drives the layer calls from start to finish: fill() opens, paints and closes a layer, painting()
// gives the view an image to paint into, and alpha() reads the result back. The images stay in
// targets_ until TearDown, so a test can ask for a new one in each round of a loop.
class Layers : public BoxTest {
protected:
    void TearDown() override {
        // A context draws on its surface, so it is destroyed first, and both go before the base
        // fixture takes down what it holds.
        for (auto &[surface, g] : targets_) {
            jgraphics_destroy(g);
            jgraphics_surface_destroy(surface);
        }
        BoxTest::TearDown();
    }
    // Paints the layer red if start asks, as a box's paint method does.
    static t_jgraphics *fill(jbox *b, BoxView *v, symbol *name, double w, double h) {
        // A context comes back when the image has to be painted, and null when it is current or
        // has no pixels. The tests compare the returned pointer with null and don't draw through
        // it, as the layer has already been ended by then.
        t_jgraphics *g = jbox_start_layer(&b->b_ob, &v->ob, name, w, h);
        if (g) {
            jgraphics_set_source_rgba(g, 1, 0, 0, 1);
            // Far larger than the layers made here, whose images reach 40 x 20 pixels at most, so
            // the whole image turns red at whatever zoom.
            jgraphics_rectangle(g, 0, 0, 1000, 1000);
            jgraphics_fill(g);
            EXPECT_EQ(jbox_end_layer(&b->b_ob, &v->ob, name), QERR_NONE);
        }
        return g;
    }
    // A transparent image the view paints into, at the view's zoom.
    t_jsurface *painting(BoxView *v, int w, int h) {
        t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, w, h);
        t_jgraphics *g = v->zoom == 1 ? jgraphics_create(s) : jgraphics_create_zoomed(s, v->zoom);
        targets_.emplace_back(s, g);
        v->painting = g;
        return s;
    }
    static double alpha(t_jsurface *s, int x, int y) {
        // Starts at zero, so a read that writes nothing counts as transparent.
        jrgba c{};
        jgraphics_image_surface_get_pixel(s, x, y, &c);
        return c.alpha;
    }
    static t_boxlayer *layer(jbox *b, BoxView *v, symbol *name) {
        return jbox_get_layer(&b->b_ob, &v->ob, name);
    }
    symbol *bg = gensym("background");
    std::vector<std::pair<t_jsurface *, t_jgraphics *>> targets_;
};

TEST_F(Layers, TheImageIsMadeOnceAndReusedWhileCurrent) {
    jbox *b = at(0, 0, 30, 12);
    BoxView *v = boxview();
    EXPECT_NE(fill(b, v, bg, 20, 10), nullptr);
    EXPECT_EQ(fill(b, v, bg, 20, 10), nullptr) << "still current";
    // fill() has already ended the layer it started, so a second end finds nothing to close and
    // answers -1.
    EXPECT_EQ(jbox_end_layer(&b->b_ob, &v->ob, bg), -1) << "no context open";
    object_method(layer(b, v, bg), gensym("invalidate"));
    EXPECT_NE(fill(b, v, bg, 20, 10), nullptr) << "stale";
    // One unit more in width is enough to have the image made again, though nothing marked it
    // stale.
    EXPECT_NE(fill(b, v, bg, 21, 10), nullptr) << "another size";
    t_boxlayer *l = layer(b, v, bg);
    EXPECT_EQ(jgraphics_image_surface_get_width(l->surface), 21);
    EXPECT_EQ(l->context, nullptr);
    EXPECT_EQ(l->invalid, 0);
}

TEST_F(Layers, PixelSizesFollowZoomUpToFourAndTheDeviceScale) {
    jbox *b = at(0, 0, 30, 12);
    BoxView *v = boxview();
    struct Case {
        double zoom, device, w, h;
        // Expected pixels are the size times the zoom, held to 4, times the device scale, with the
        // fraction dropped: 10.5 x 5 at zoom 1.5 gives 15.75 x 7.5, so 15 x 7, and 10 x 5 at zoom
        // 6 gives 40 x 20.
        int pw, ph;
    } cases[] = {
        {1, 1, 10, 5, 10, 5},   {2, 1, 10, 5, 20, 10}, {6, 1, 10, 5, 40, 20},
        {1, 2, 10, 5, 20, 10},  {1.5, 1, 10.5, 5, 15, 7}, // cut, not rounded
        {1, 1, 0, 0, 30, 12},   {1, 1, 0, 4, 30, 4},      // the box's size fills in
    };
    for (const Case &c : cases) {
        v->zoom = c.zoom;
        v->devicescale = c.device;
        // Neighbouring cases differ in pixel size, so the same layer has to be painted again in
        // each round and null would be a failure.
        ASSERT_NE(fill(b, v, bg, c.w, c.h), nullptr) << c.zoom << " " << c.device;
        t_boxlayer *l = layer(b, v, bg);
        EXPECT_EQ(jgraphics_image_surface_get_width(l->surface), c.pw) << c.zoom << " " << c.w;
        EXPECT_EQ(jgraphics_image_surface_get_height(l->surface), c.ph) << c.zoom << " " << c.h;
        // The scale holds the zoom up to 4 and leaves out the device scale: it is 1 for the case
        // at zoom 1 and device scale 2.
        EXPECT_DOUBLE_EQ(l->scale, std::min(c.zoom, 4.0));
    }
    v->zoom = 1;
    v->devicescale = 1;
    object_attr_setchar(&b->b_ob, gensym("presentation"), 1);
    object_attr_set_xywh(&b->b_ob, gensym("presentation_rect"), 0, 0, 16, 8);
    // With this set, a size of 0 x 0 takes the 16 x 8 presentation rectangle instead of the 30 x
    // 12 patching one.
    v->presentation = 1;
    ASSERT_NE(fill(b, v, bg, 0, 0), nullptr);
    EXPECT_EQ(jgraphics_image_surface_get_width(layer(b, v, bg)->surface), 16)
        << "the box's size in that view";
}

TEST_F(Layers, PaintingCopiesPixelForPixelOrScales) {
    jbox *b = at(0, 0, 30, 12);
    BoxView *v = boxview();
    struct Case {
        const char *what;
        double zoom, device;
        // Worked out as (2 + 10) * zoom - 1 and (3 + 5) * zoom - 1: at zoom 6 that is 71 and 47.
        // The device scale makes the layer's image finer but doesn't move these edges.
        int right, bottom; // the last painted pixel of a 10 x 5 layer at (2, 3)
    } cases[] = {
        {"zoom 1", 1, 1, 11, 7},
        {"zoom 2, pixel for pixel", 2, 1, 23, 15},
        {"zoom 6, the scale 4 image scaled up by 1.5", 6, 1, 71, 47},
        {"device scale 2, scaled into canvas units", 1, 2, 11, 7},
    };
    for (const Case &c : cases) {
        v->zoom = c.zoom;
        v->devicescale = c.device;
        fill(b, v, bg, 10, 5);
        t_jsurface *shown = painting(v, 100, 60);
        ASSERT_EQ(jbox_paint_layer(&b->b_ob, &v->ob, bg, 2, 3), QERR_NONE) << c.what;
        const int left = int(2 * c.zoom), top = int(3 * c.zoom);
        EXPECT_GT(alpha(shown, left, top), 0.9) << c.what;
        EXPECT_GT(alpha(shown, c.right, c.bottom), 0.9) << c.what;
        // The neighbours just outside the right, bottom and left edges must stay clear, which
        // catches an image that is one pixel too large or shifted.
        EXPECT_LT(alpha(shown, c.right + 1, c.bottom), 0.1) << c.what;
        EXPECT_LT(alpha(shown, c.right, c.bottom + 1), 0.1) << c.what;
        EXPECT_LT(alpha(shown, left - 1, top), 0.1) << c.what;
    }
}

TEST_F(Layers, AZeroSizeKeepsNoImageAndNothingIsPainted) {
    jbox *b = at(0, 0, 30, 12);
    BoxView *v = boxview();
    ASSERT_NE(fill(b, v, bg, 10, 5), nullptr);
    // Half a unit at zoom 1 is cut to 0 pixels. A width of exactly 0 wouldn't do here, as it
    // stands for the box's own width.
    EXPECT_EQ(fill(b, v, bg, 0.5, 5), nullptr);
    EXPECT_EQ(layer(b, v, bg)->surface, nullptr) << "the old image went";
    t_jsurface *shown = painting(v, 20, 20);
    EXPECT_EQ(jbox_paint_layer(&b->b_ob, &v->ob, bg, 0, 0), -1);
    EXPECT_LT(alpha(shown, 0, 0), 0.1);
}

TEST_F(Layers, NullArgumentsAndAViewThatIsNotPainting) {
    jbox *b = at(0, 0, 30, 12);
    BoxView *v = boxview();
    EXPECT_EQ(jbox_get_layer(nullptr, &v->ob, bg), nullptr);
    EXPECT_EQ(jbox_get_layer(&b->b_ob, nullptr, bg), nullptr);
    EXPECT_EQ(jbox_get_layer(&b->b_ob, &v->ob, nullptr), nullptr);
    EXPECT_EQ(jbox_start_layer(&b->b_ob, nullptr, bg, 10, 10), nullptr);
    EXPECT_EQ(jbox_end_layer(nullptr, &v->ob, bg), -1);
    EXPECT_EQ(jbox_paint_layer(&b->b_ob, &v->ob, nullptr, 0, 0), -1);
    EXPECT_EQ(jbox_invalidate_layer(nullptr, nullptr, nullptr), nullptr);
    fill(b, v, bg, 10, 5);
    // The layer has a painted image by now, so the -1 comes from the view, which was given no
    // context because painting() wasn't called.
    EXPECT_EQ(jbox_paint_layer(&b->b_ob, &v->ob, bg, 0, 0), -1) << "no paint under way";
    // Made outside a view, so the test frees it itself. It starts out stale and without an image.
    t_boxlayer *own = boxlayer_new(gensym("mine"));
    EXPECT_EQ(own->invalid, 1);
    EXPECT_EQ(own->surface, nullptr);
    EXPECT_EQ(own->name, gensym("mine"));
    object_free(own);
}

TEST_F(Layers, StaleOrRemovedInOneViewOrEvery) {
    jbox *b = at(0, 0, 30, 12), *other = at(0, 0, 30, 12);
    BoxView *v1 = boxview(), *v2 = boxview();
    symbol *fg = gensym("foreground");
    for (BoxView *v : {v1, v2})
        for (symbol *name : {bg, fg}) {
            fill(b, v, name, 10, 5);
            fill(other, v, name, 10, 5);
        }
    jbox_invalidate_layer(&b->b_ob, &v1->ob, fg);
    EXPECT_EQ(layer(b, v1, fg)->invalid, 1);
    EXPECT_EQ(layer(b, v1, bg)->invalid, 0);
    EXPECT_EQ(layer(b, v2, fg)->invalid, 0) << "views are independent";

    // A null view reaches both views and a null name both layers, but just for this box.
    jbox_invalidate_layer(&b->b_ob, nullptr, nullptr);
    for (BoxView *v : {v1, v2})
        for (symbol *name : {bg, fg}) {
            EXPECT_EQ(layer(b, v, name)->invalid, 1) << name->name;
            EXPECT_EQ(layer(other, v, name)->invalid, 0) << "another box";
        }
    EXPECT_EQ(jbox_invalidate_layer(&b->b_ob, &v1->ob, gensym("none")),
              reinterpret_cast<void *>(qlong(-1)));

    EXPECT_EQ(jbox_remove_layer(&b->b_ob, nullptr, fg), nullptr) << "the last view's 0";
    for (BoxView *v : {v1, v2}) {
        // Layers are kept in the view under the pair of box and name, so removing one name leaves
        // the box's other layer in place.
        EXPECT_EQ(v->layers->count({&b->b_ob, fg}), 0u);
        EXPECT_EQ(v->layers->count({&b->b_ob, bg}), 1u);
    }
    // The call above already took this layer out of both views, so there is nothing left to remove
    // and the answer is -1 as a pointer.
    EXPECT_EQ(jbox_remove_layer(&b->b_ob, &v2->ob, fg), reinterpret_cast<void *>(qlong(-1)));
}

} // namespace
