// The background a canvas paints under its boxes: the locked colour alone,
// or the editing colour with the device area, its outline and the grid,
// checked pixel by pixel against colours worked out from the patcher's
// numbers; the grid tile's size at each spacing and zoom, how often it is
// built, its anchoring to the canvas origin while scrolled; and device
// values a document may hold that no screen can.
#include "tests/patcherview/canvas/headless_canvas_fixture.h"

#include "patcher/patchers/patchers_hooks.h"
#include "patcherview/components/patcher_viewport.h"
#include "support/post_capture.h"

#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/geometry.h"
#include "qor/patcher.h"
#include "qor/patcherview.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

using namespace qor::test;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

bool on_grid(int d, int spacing) { return ((d % spacing) + spacing) % spacing == 0; }

class ContentPaint : public HeadlessCanvas {
protected:
    // An unlocked patcher shown at 400 x 300 with a 15-unit grid and a
    // blue editing background (channels that are whole bytes).
    object *unlocked_view(object *p) {
        set_editing_colour(p, 0.2);
        record(p)->gridsize[0] = record(p)->gridsize[1] = 15;
        object *v = view_of(p);
        patcherview_set_locked(v, 0);
        canvas_of(v)->setBounds(0, 0, 400, 300);
        return v;
    }
    static void set_editing_colour(object *p, double red) {
        const jrgba c{red, 0.4, 0.6, 1};
        ASSERT_EQ(object_attr_setcolor(p, gensym("editing_bgcolor"), &c), QERR_NONE);
    }
    const juce::Colour editing = rgba(0.2, 0.4, 0.6);
};

// A view shown inside a box answers no holder: the box decides its
// background (here: transparent, the box's background mode 0).
bool g_shown_in_box = false;

TEST_F(ContentPaint, ALockedViewShowsOnlyTheBackgroundColour) {
    struct Case {
        const char *name;
        bool in_box;
        juce::Colour want;
    } cases[] = {
        {"own window", false, rgba(0.8, 0.6, 0.4)},
        {"inside a box", true, juce::Colours::transparentBlack},
    };
    const qor::PatchersHooks installed = qor::patchers_hooks();
    qor::patchers_hooks().boxview_display_containingview = [](object *) { return g_shown_in_box; };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        g_shown_in_box = c.in_box;
        object *p = c.in_box ? subpatcher(patcher()) : patcher();
        if (c.in_box) {
            TestBox *holder = box(patcher(), p);
            object_addattr_parse(&holder->b.b_ob, gensym("bgmode"), gensym("long"), 0, "0");
        }
        const jrgba locked{0.8, 0.6, 0.4, 1};
        ASSERT_EQ(jpatcher_set_bgcolor(p, &locked), QERR_NONE);
        // Everything the unlocked view would draw is asked for too.
        record(p)->devicewidth = 100;
        object_attr_setlong(p, gensym("openinpresentation"), 0);
        object *v = unlocked_view(p);
        object_attr_setlong(v, gensym("grid"), 1);
        ASSERT_EQ(patcherview_set_locked(v, 1), QERR_NONE);
        const juce::Image shot = paint(v);
        ASSERT_EQ(shot.getWidth(), content_of(v)->getWidth());
        EXPECT_EQ(differences(shot, [&](int, int) { return c.want; }), "");
        EXPECT_EQ(content_of(v)->gridTilesMade(), 0) << "no grid is made for a locked view";
    }
    qor::patchers_hooks() = installed;
}

// The device area runs from the canvas origin over the patcher's device
// size (else its open rectangle's size; a side left at 0 reaches the far
// edge), is outlined one pixel outside, and the rest is set off in a
// slightly contrasting colour; only when the view's presentation state is
// the one the patcher opens in.
TEST_F(ContentPaint, UnlockedBackgroundDeviceAreaAndGrid) {
    struct Case {
        const char *name;
        char presentation, opens_in_presentation;
        double device_w, device_h, open_w, open_h;
        bool with_device;
        int area_w, area_h; // -1: to the component's far edge
    } cases[] = {
        {"no sizes: to the far corner", 0, 0, 0, 0, 0, 0, true, -1, -1},
        {"device size", 1, 1, 200, 100, 0, 0, true, 200, 100},
        {"open rectangle's size", 0, 0, 0, 0, 120, 90, true, 120, 90},
        {"device size before the open rectangle's", 0, 0, 250, 70, 120, 90, true, 250, 70},
        {"one side set", 0, 0, 150, 0, 0, 0, true, 150, -1},
        {"states differ: no device area", 0, 1, 200, 100, 0, 0, false, 0, 0},
        {"states differ the other way", 1, 0, 200, 100, 0, 0, false, 0, 0},
    };
    const juce::Colour outside = editing.contrasting(0.05f), dot = editing.contrasting(0.2f),
                       outline = editing.contrasting(0.7f);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        object *p = patcher();
        record(p)->openinpresentation = c.opens_in_presentation;
        record(p)->openrect[2] = c.open_w;
        record(p)->openrect[3] = c.open_h;
        record(p)->devicewidth = c.device_w;
        record(p)->deviceheight = c.device_h;
        object *v = unlocked_view(p);
        ASSERT_EQ(patcherview_set_presentation(v, c.presentation), QERR_NONE);
        const juce::Point<int> o = origin_of(v);
        const int w = content_of(v)->getWidth(), h = content_of(v)->getHeight();
        const juce::Rectangle<int> area(o.x, o.y, c.area_w < 0 ? w - o.x : c.area_w,
                                        c.area_h < 0 ? h - o.y : c.area_h);
        auto want = [&](int x, int y) {
            const bool ring_x = (x == area.getX() - 1 || x == area.getRight()) &&
                                y >= area.getY() - 1 && y <= area.getBottom();
            const bool ring_y = (y == area.getY() - 1 || y == area.getBottom()) &&
                                x >= area.getX() - 1 && x <= area.getRight();
            if (c.with_device && (ring_x || ring_y))
                return outline;
            if (on_grid(x - o.x, 15) && on_grid(y - o.y, 15))
                return dot;
            return !c.with_device || area.contains(x, y) ? editing : outside;
        };
        EXPECT_EQ(differences(paint(v), want), "");
    }
}

TEST_F(ContentPaint, GridLinesWhileTheViewsGridIsOn) {
    object *p = patcher();
    object *v = unlocked_view(p);
    object_attr_setlong(v, gensym("grid"), 1);
    const juce::Point<int> o = origin_of(v);
    const juce::Colour line = editing.contrasting(0.1f);
    EXPECT_EQ(differences(paint(v),
                          [&](int x, int y) {
                              return on_grid(x - o.x, 15) || on_grid(y - o.y, 15) ? line : editing;
                          }),
              "");
}

// The tile holds whole cells over about 512 pixels and remembers what
// rounding its side added; spacings that would make millions of cells (a
// zoomed-out view) or a tile larger than a screen make none.
TEST_F(ContentPaint, GridTileSizes) {
    struct Case {
        double gx, gy, zoom;
        int width, height; // 0: no grid
        int cells_across;
        double error_x;
    } cases[] = {
        {15, 15, 1, 510, 510, 34, 0},
        {7.5, 7.5, 1, 510, 510, 68, 0},
        {15, 30, 1, 510, 510, 34, 0},
        {15, 15, 2, 510, 510, 17, 0},
        {100, 100, 1, 500, 500, 5, 0},
        {13.3, 13.3, 1, 505, 505, 38, 505 - 38 * 13.3},
        {600, 600, 1, 600, 600, 1, 0},
        {2, 2, 1, 512, 512, 256, 0},
        {0, 15, 1, 0, 0, 0, 0},
        {15, 0, 1, 0, 0, 0, 0},
        {1, 1, 0.01, 0, 0, 0, 0},
        {15, 15, 0.1, 0, 0, 0, 0},
        {3000, 3000, 1, 0, 0, 0, 0},
        {kInf, 15, 1, 0, 0, 0, 0},
        {kNaN, 15, 1, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.gx << " x " << c.gy << " at " << c.zoom);
        object *p = patcher();
        object *v = unlocked_view(p);
        record(p)->gridsize[0] = c.gx;
        record(p)->gridsize[1] = c.gy;
        ASSERT_TRUE(canvas_of(v)->setZoomFactor(c.zoom));
        ASSERT_EQ(canvas_of(v)->getZoomFactor(), c.zoom);
        PatcherContentComponent *content = content_of(v);
        paint(v); // also shows that no spacing hangs or crashes the paint
        const juce::Image &tile = content->getGridImage();
        if (c.width == 0) {
            EXPECT_EQ(content->getGridSpacingX(), 0);
            EXPECT_EQ(content->gridTilesMade(), 0);
            continue;
        }
        ASSERT_TRUE(tile.isValid());
        EXPECT_EQ(tile.getWidth(), c.width);
        EXPECT_EQ(tile.getHeight(), c.height);
        EXPECT_NEAR(content->getGridErrorX(), c.error_x, 1e-9);
        int dots = 0;
        for (int x = 0; x < tile.getWidth(); x++)
            dots += tile.getPixelAt(x, 0).getAlpha() ? 1 : 0;
        EXPECT_EQ(dots, c.cells_across) << "one dot a cell along the top row";
    }
}

TEST_F(ContentPaint, TheTileIsBuiltOnceAndAgainOnlyWhenItsInputsChange) {
    object *p = patcher();
    object *v = unlocked_view(p);
    PatcherContentComponent *content = content_of(v);
    auto tiles_after = [&](auto change) {
        change();
        paint(v);
        paint(v);
        return content->gridTilesMade();
    };
    EXPECT_EQ(tiles_after([] {}), 1);
    EXPECT_EQ(tiles_after([] {}), 1) << "nothing changed";
    EXPECT_EQ(tiles_after([&] { set_editing_colour(p, 0.3); }), 2);
    EXPECT_EQ(tiles_after([&] { object_attr_setlong(v, gensym("grid"), 1); }), 3);
    EXPECT_EQ(tiles_after([&] { canvas_of(v)->setZoomFactor(2); }), 4);
    EXPECT_EQ(tiles_after([&] { record(p)->gridsize[0] = 20; }), 5);
    EXPECT_EQ(tiles_after([&] { patcherview_set_locked(v, 1); }), 5) << "locked: no grid";
    EXPECT_EQ(tiles_after([&] { patcherview_set_locked(v, 0); }), 5) << "the tile survives";
}

// Wherever the canvas origin stands in the content and wherever the
// viewport looks, the dots fall on the origin's own grid.
TEST_F(ContentPaint, TheGridStaysOnTheCanvasOriginAtEveryScroll) {
    struct Case {
        double grid;
        juce::Point<int> origin, view;
    } cases[] = {
        {15, {0, 0}, {0, 0}},          {15, {0, 0}, {37, 1021}},  {15, {7, 200}, {515, 30}},
        {15, {1003, 13}, {1600, 0}},   {10, {3, 4}, {1234, 517}}, {40, {-9, 0}, {2000, 2000}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.grid << " origin " << c.origin.toString()
                                        << " view " << c.view.toString());
        object *p = patcher();
        object *v = unlocked_view(p);
        record(p)->gridsize[0] = record(p)->gridsize[1] = c.grid;
        record(p)->openinpresentation = 1; // no device area: the grid alone
        // A content far larger than the viewport, the canvas placed in it
        // as an extent reaching left of the origin would place it.
        PatcherContentComponent *content = content_of(v);
        content->setSize(4000, 4000);
        juce::Component *world = canvas_of(v)->getCanvasComponent();
        world->setTopLeftPosition(world->getPosition() + c.origin - origin_of(v));
        ASSERT_EQ(origin_of(v), c.origin);
        PatcherViewport *viewport = canvas_of(v)->getViewport();
        viewport->setViewPosition(c.view.x, c.view.y);
        const juce::Rectangle<int> shown(viewport->getViewPositionX(),
                                         viewport->getViewPositionY(),
                                         viewport->getMaximumVisibleWidth(),
                                         viewport->getMaximumVisibleHeight());
        ASSERT_EQ(shown.getPosition(), c.view);
        const int g = int(c.grid);
        const juce::Colour dot = editing.contrasting(0.2f);
        EXPECT_EQ(differences(paint(v, shown),
                              [&](int x, int y) {
                                  return on_grid(x + shown.getX() - c.origin.x, g) &&
                                                 on_grid(y + shown.getY() - c.origin.y, g)
                                             ? dot
                                             : editing;
                              }),
                  "");
    }
}

// A document may hold any double: drawing clamps the values, the first
// view of the patcher posts one line on it, and the patcher keeps them.
TEST_F(ContentPaint, DeviceValuesOutOfRangeAreClampedAndToldOnce) {
    struct Case {
        const char *name;
        double device_w, device_h;
        double open[4];
        int area_w, area_h; // -1: to the component's far edge
        bool told;
    } cases[] = {
        {"not a number", kNaN, 100, {0, 0, 0, 0}, -1, 100, true},
        {"infinite", kInf, -kInf, {0, 0, 0, 0}, -1, -1, true},
        {"negative", -5, 80, {0, 0, 0, 0}, -1, 80, true},
        {"huge", 1e300, 60, {0, 0, 0, 0}, -1, 60, true},
        {"open rectangle not a number", 0, 0, {kNaN, 0, 100, 90}, 100, 90, true},
        {"open rectangle size", 0, 0, {0, 0, -10, 1e300}, -1, -1, true},
        {"in range", 200, 100, {5, 5, 300, 300}, 200, 100, false},
    };
    const juce::Colour outside = editing.contrasting(0.05f), dot = editing.contrasting(0.2f),
                       outline = editing.contrasting(0.7f);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PostCapture posts;
        object *p = patcher();
        std::memcpy(record(p)->openrect, c.open, sizeof c.open);
        record(p)->devicewidth = c.device_w;
        record(p)->deviceheight = c.device_h;
        object *first = unlocked_view(p);
        object *second = unlocked_view(p);
        for (object *v : {first, second}) {
            const juce::Point<int> o = origin_of(v);
            const int w = content_of(v)->getWidth(), h = content_of(v)->getHeight();
            const juce::Rectangle<int> area(o.x, o.y, c.area_w < 0 ? w - o.x : c.area_w,
                                            c.area_h < 0 ? h - o.y : c.area_h);
            auto want = [&](int x, int y) {
                const bool ring = (x == area.getRight() && y <= area.getBottom()) ||
                                  (y == area.getBottom() && x <= area.getRight());
                if (ring)
                    return outline;
                if (on_grid(x - o.x, 15) && on_grid(y - o.y, 15))
                    return dot;
                return area.contains(x, y) ? editing : outside;
            };
            EXPECT_EQ(differences(paint(v), want), "");
        }
        size_t lines = 0;
        for (const PostCapture::Line &line : posts.lines())
            if (line.text.find("device size or open rectangle out of range") != std::string::npos) {
                lines++;
                EXPECT_EQ(line.owner, p);
            }
        EXPECT_EQ(lines, c.told ? 1u : 0u) << "one line for the patcher, not one a view";
        const bool kept_w = std::isnan(c.device_w) ? std::isnan(record(p)->devicewidth)
                                                   : record(p)->devicewidth == c.device_w;
        EXPECT_TRUE(kept_w) << "the patcher keeps its own values";
        EXPECT_EQ(std::memcmp(record(p)->openrect, c.open, sizeof c.open), 0);
    }
}

} // namespace
