// The canvas's extent around boxes, the view's minimum span and the
// visible area; zooming about a fixed point; scrolling the least distance
// to show a rectangle; the conversions between canvas, world and screen.
#include "tests/patcherview/canvas/canvas_fixture.h"

#include "patcherview/canvas/patcher_look_and_feel.h"

#include "qor/attr.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/patcherview.h"
#include "qor/scheduler.h"

#include <cmath>
#include <limits>

namespace {

using namespace qor::test;

// World coordinates are canvas units times the zoom, rounded to whole pixels, plus 32768. At zoom
// 2 the point 0.25 is half a pixel and goes to 32769, while -0.75 is -1.5 pixels and goes to
// 32766. Halves therefore round away from zero, and before 32768 is added: rounding the sum
// 32766.5 upwards would give 32767.
TEST_F(CanvasTest, ConversionsRoundToPixelsAndComeBackExactly) {
    const struct {
        double zoom, cx, cy;
        int wx, wy;
    } cases[] = {
        {1.0, 0, 0, 32768, 32768},   {2.0, 0, 0, 32768, 32768},      {2.0, 0.5, 0, 32769, 32768},
        {2.0, 0.25, 0, 32769, 32768}, {2.0, -0.75, -10, 32766, 32748}, {0.5, 3, 5, 32770, 32771},
    };
    ZoomController *zc = canvas()->getZoomController();
    for (const auto &k : cases) {
        canvas()->ZoomTo(k.zoom, false, qpt{0, 0});
        int wx = 0, wy = 0;
        zc->canvasToWorld(k.cx, k.cy, wx, wy);
        EXPECT_EQ(wx, k.wx) << k.zoom << " " << k.cx;
        EXPECT_EQ(wy, k.wy) << k.zoom << " " << k.cy;
    }
    canvas()->ZoomTo(2.0, false, qpt{0, 0});
    const struct {
        int wx, wy;
        double cx, cy;
    } back[] = {{32768, 32768, 0, 0}, {32770, 32768, 1, 0}, {32769, 32767, 0.5, -0.5}};
    // The way back divides without rounding, so an odd pixel at zoom 2 is half a unit: 32769 gives
    // 0.5 and 32767 gives -0.5. Both calls must agree, because the box layer's own coordinates are
    // world coordinates.
    for (const auto &k : back) {
        double cx = 0, cy = 0;
        canvas()->componentPositionToCanvas(canvas()->getBoxLayer(), k.wx, k.wy, cx, cy);
        EXPECT_EQ(cx, k.cx);
        EXPECT_EQ(cy, k.cy);
        canvas()->worldToCanvas(k.wx, k.wy, cx, cy);
        EXPECT_EQ(cx, k.cx);
    }
    // Screen points pass through the box layer.
    int sx = 0, sy = 0;
    double cx = 0, cy = 0;
    // At zoom 2 this point lies on whole pixels, 25 and -6 from the origin, so the round trip can
    // be compared exactly; 12.3 would become pixel 25 and come back as 12.5.
    canvas()->canvasToScreen(12.5, -3, sx, sy);
    canvas()->screenToCanvas(sx, sy, cx, cy);
    EXPECT_EQ(cx, 12.5);
    EXPECT_EQ(cy, -3);
}

// The expected size is the union of the box, the span and the 400 by 300 area from the origin. A
// box at (-50, -20) adds 50 pixels on the left and 20 above, which gives 450 by 320 and moves
// canvas (0, 0) to (50, 20). In the last row each edge is cut at the limit separately: the height
// is 2^24 both ways, the width 2^24 plus the 400 to the right.
TEST_F(CanvasTest, TheExtentCoversBoxesTheMinimumSpanAndTheCanvasFromTheOrigin) {
    const struct {
        const char *why;
        qrect box;  // width 0: no box
        qrect span; // the view's "minimumviewspan"
        int width, height;
        double origin_x, origin_y; // the content position of canvas (0, 0)
    } cases[] = {
        {"no boxes", {0, 0, 0, 0}, {0, 0, 0, 0}, 400, 300, 0, 0},
        {"a box inside", {10, 10, 50, 20}, {0, 0, 0, 0}, 400, 300, 0, 0},
        {"a box past the corner", {500, 600, 100, 50}, {0, 0, 0, 0}, 600, 650, 0, 0},
        {"a box left of and above the origin", {-50, -20, 30, 30}, {0, 0, 0, 0}, 450, 320, 50, 20},
        {"a wide minimum span", {0, 0, 0, 0}, {-100, 0, 1000, 100}, 1000, 300, 100, 0},
        // A document may hold any number: the extent stops at the pixel
        // limit, 2^24 each way, and its size stays an int.
        {"a box beyond the pixel limit", {1e308, 1e308, 80, 22}, {0, 0, 0, 0}, 16777216, 16777216,
         0, 0},
        {"a box far out left, above and below", {-1e300, -3e9, 1e300, 6e9}, {0, 0, 0, 0},
         16777216 + 400, 33554432, 16777216, 16777216},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.why);
        object *b = k.box.width > 0 ? box_at(k.box.x, k.box.y, k.box.width, k.box.height) : nullptr;
        // Set in every row, even when the span is empty, so that the wide span of one row does not
        // carry over into the next.
        object_attr_set_rect(view_, gensym("minimumviewspan"), &k.span);
        canvas()->doUpdateBounds();
        EXPECT_EQ(content()->getWidth(), k.width);
        EXPECT_EQ(content()->getHeight(), k.height);
        int x = 0, y = 0;
        canvas()->canvasToComponentPosition(content(), 0, 0, x, y);
        EXPECT_EQ(x, k.origin_x);
        EXPECT_EQ(y, k.origin_y);
        if (b)
            object_free(b);
    }
}

// Scrolled to (600, 700), the visible area ends at 600 + 400 and 700 + 300, exactly the corner of
// the extent. If the extent followed the shrunken box down to 400 by 300, the viewport would have
// no room left to scroll and would jump back to the origin.
TEST_F(CanvasTest, TheVisibleAreaKeepsTheExtentRightAndDownSoTheScrollPositionStays) {
    object *b = box_at(0, 0, 1000, 1000);
    canvas()->doUpdateBounds();
    const qpt at{600, 700};
    canvas()->scrollViewportTo(&at, false);
    ASSERT_EQ(view_position().x, 600);
    ASSERT_EQ(view_position().y, 700);
    move_box(b, 0, 0, 10, 10);
    canvas()->doUpdateBounds();
    EXPECT_EQ(content()->getWidth(), 1000);
    EXPECT_EQ(content()->getHeight(), 1000);
    EXPECT_EQ(view_position().x, 600);
    EXPECT_EQ(view_position().y, 700);
    // A view at the origin lets the extent shrink back.
    const qpt origin{0, 0};
    canvas()->scrollViewportTo(&origin, false);
    canvas()->doUpdateBounds();
    EXPECT_EQ(content()->getWidth(), 400);
}

TEST_F(CanvasTest, UpdatesWaitWhileHeldAndRunOncePerPassWhenRequested) {
    object *b = box_at(0, 0, 10, 10);
    canvas()->setUpdateBoundsHold(true);
    move_box(b, 0, 0, 900, 10);
    canvas()->doUpdateBounds();
    EXPECT_EQ(content()->getWidth(), 400) << "held";
    // Releasing the hold does not catch up on the update that was refused: the width is still 400
    // below, until a request has passed through the queue.
    canvas()->setUpdateBoundsHold(false);

    canvas()->requestUpdateBounds();
    canvas()->requestUpdateBounds();
    EXPECT_EQ(content()->getWidth(), 400) << "not before the queue runs";
    sched_dequeue();
    EXPECT_EQ(content()->getWidth(), 900);

    // Running directly takes back a pending request. The move's own
    // notice asks for an update; the record changed behind the notices
    // shows whether a request was still pending.
    move_box(b, 0, 0, 950, 10);
    canvas()->doUpdateBounds();
    // Element 2 is the width. Written straight into the record it sends no notice, so 990 could
    // reach the content only through a request left over from the move.
    reinterpret_cast<jbox *>(b)->b_patching_rect[2] = 990;
    sched_dequeue();
    EXPECT_EQ(content()->getWidth(), 950);
}

TEST_F(CanvasTest, ScrollBarsThatWillShowGetRoomOnlyAtZoomsUpToOne) {
    patcherview_setenablescrollbars(record(), 1, 1);
    const int t = viewport()->getScrollBarThickness();
    // Bars that fade out lie over the content and take no room, so the height expected below
    // depends on the look and feel: 300 with fading bars, 300 less the thickness with fixed ones.
    const bool fades = PatcherLookAndFeel::getInstance()->getScrollbarFadeOutTime() > 0;
    box_at(0, 0, 600, 100);
    canvas()->doUpdateBounds();
    EXPECT_EQ(content()->getWidth(), 600);
    // Only a horizontal bar shows; a vertical one that stays would take
    // room that nothing needs.
    EXPECT_EQ(content()->getHeight(), fades ? 300 : 300 - t);
    canvas()->ZoomTo(2.0, false, qpt{0, 0});
    const qrect visible = canvas()->getVisibleCanvasRect();
    EXPECT_EQ(content()->getWidth(), 1200);
    // The larger of 300 units and the visible area's bottom edge, times the zoom: at least 600
    // pixels, with no bar thickness taken off. The bottom edge is read back because zooming may
    // have moved the view.
    EXPECT_EQ(content()->getHeight(), int(std::lround(2 * std::max(300.0, visible.y + visible.height))))
        << "no correction above 100 percent";
}

TEST_F(CanvasTest, ZoomSnapsToOneIgnoresTinyChangesAndKeepsTheCentreInPlace) {
    const qrect far{0, 0, 2000, 2000};
    // The empty canvas is just 400 by 300, as large as the viewport; the wide span gives it the
    // room to scroll that the positions below need.
    object_attr_set_rect(view_, gensym("minimumviewspan"), &far);
    const qpt at{100, 100};
    canvas()->scrollViewportTo(&at, false);
    const qrect before = canvas()->getVisibleCanvasRect();
    // With false the point passed is not the anchor and the centre holds instead. From (100, 100)
    // the centre is (300, 250), so the 200 by 150 units visible at zoom 2 should start near (200,
    // 175).
    canvas()->ZoomTo(2.0, false, qpt{0, 0});
    const qrect after = canvas()->getVisibleCanvasRect();
    EXPECT_NEAR(after.x + after.width / 2, before.x + before.width / 2, 0.5);
    EXPECT_NEAR(after.y + after.height / 2, before.y + before.height / 2, 0.5);
    EXPECT_NEAR(after.width, before.width / 2, 0.5);

    // The rows build on each other: 1.5005 stays 1.5 because the row before left the zoom there
    // and the change is too small. The snap to 1 takes 0.996, which is 0.004 away, but not 0.994,
    // which is 0.006 away.
    const struct {
        double asked, result;
    } cases[] = {{1.004, 1.0}, {1.0005, 1.0}, {1.5, 1.5}, {1.5005, 1.5}, {0.996, 1.0}, {0.994, 0.994}};
    for (const auto &k : cases) {
        canvas()->ZoomTo(k.asked, false, qpt{0, 0});
        EXPECT_EQ(canvas()->getZoomFactor(), k.result) << k.asked;
    }
}

TEST_F(CanvasTest, AnAnchorStaysUnderTheSamePixel) {
    const qrect far{0, 0, 2000, 2000};
    object_attr_set_rect(view_, gensym("minimumviewspan"), &far);
    const qpt at{300, 200};
    canvas()->scrollViewportTo(&at, false);
    const qpt anchor{350.0, 260.0};
    auto pixel = [&] {
        int x = 0, y = 0;
        canvas()->canvasToComponentPosition(viewport(), anchor.x, anchor.y, x, y);
        return juce::Point<int>(x, y);
    };
    // Measured once, before the first zoom, so that drift adding up over the three zooms would
    // show. The anchor starts at pixel (50, 60); one pixel of tolerance allows for the view
    // position being rounded.
    const juce::Point<int> before = pixel();
    for (double zoom : {2.0, 0.5, 1.25}) {
        canvas()->ZoomTo(zoom, true, anchor);
        EXPECT_NEAR(pixel().x, before.x, 1) << zoom;
        EXPECT_NEAR(pixel().y, before.y, 1) << zoom;
    }
}

TEST_F(CanvasTest, TheZoomAttributeRefusesWhatIsNoPositiveNumber) {
    // Starting from 1.5 rather than 1 tells a refused value from one that resets the zoom. The
    // canvas and the attribute are both read, since a bad value must reach neither.
    ASSERT_EQ(object_attr_setfloat(view_, gensym("zoomfactor"), 1.5), QERR_NONE);
    for (double bad : {-1.0, 0.0, std::numeric_limits<double>::quiet_NaN(),
                       std::numeric_limits<double>::infinity()}) {
        EXPECT_NE(object_attr_setfloat(view_, gensym("zoomfactor"), bad), QERR_NONE) << bad;
        EXPECT_EQ(canvas()->getZoomFactor(), 1.5);
        EXPECT_EQ(object_attr_getfloat(view_, gensym("zoomfactor")), 1.5);
    }
}

TEST_F(CanvasTest, APinchLeavesTheZoomAlone) {
    juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::MouseEvent e(source, {50, 50}, {}, 1.0f, 0, 0, 0, 0, canvas(), canvas(), juce::Time(),
                             {50, 50}, juce::Time(), 1, false);
    for (char locked : {0, 1}) {
        patcherview_set_locked(view_, locked);
        canvas()->mouseMagnify(e, 2.0f);
        EXPECT_EQ(canvas()->getZoomFactor(), 1.0);
    }
}

// From (100, 100) the view covers 100 to 500 across and 100 to 400 down. A rectangle past the far
// edges is brought just inside them: 600 + 100 - 400 = 300 and 500 + 50 - 300 = 250. One that
// cannot fit is aligned by its left and top edges.
TEST_F(CanvasTest, ShowingARectangleScrollsTheLeastDistance) {
    const qrect far{0, 0, 2000, 2000};
    object_attr_set_rect(view_, gensym("minimumviewspan"), &far);
    const struct {
        const char *why;
        qrect shown;
        double x, y; // the view position after, from (100, 100)
    } cases[] = {
        {"already visible", {150, 150, 50, 50}, 100, 100},
        {"to the left and above", {40, 60, 10, 10}, 40, 60},
        {"to the right and below", {600, 500, 100, 50}, 300, 250},
        {"larger than the area shows its corner", {700, 800, 900, 900}, 700, 800},
    };
    for (const auto &k : cases) {
        const qpt start{100, 100};
        canvas()->scrollViewportTo(&start, false);
        canvas()->scrollViewportToShow(&k.shown, false);
        EXPECT_EQ(view_position().x, k.x) << k.why;
        EXPECT_EQ(view_position().y, k.y) << k.why;
    }
    // Through the view's message, as the editing controller asks it.
    const qpt start{100, 100};
    canvas()->scrollViewportTo(&start, false);
    qrect r{40, 60, 10, 10};
    object_method(view_, gensym("scrollviewtoshow"), &r, nullptr);
    EXPECT_EQ(view_position().x, 40);
    qrect visible{};
    object_method(view_, gensym("getvisiblecanvasrect"), &visible);
    EXPECT_EQ(visible.x, 40);
    EXPECT_EQ(visible.y, 60);
    EXPECT_EQ(visible.width, 400);
    EXPECT_EQ(visible.height, 300);
}

TEST_F(CanvasTest, BoxesScrolledIntoViewKeepAMarginOfTwentyUnits) {
    const qrect far{0, 0, 2000, 2000};
    object_attr_set_rect(view_, gensym("minimumviewspan"), &far);
    object *b = box_at(800, 900, 50, 40);
    // The box lies beyond the far edges, so the margin is added to its right and bottom: the view
    // stops at (470, 660). After the move it lies before the near edges, and the margin is taken
    // off its left and top instead: 100 - 20 = 80.
    canvas()->scrollBoxesIntoView({b}, false);
    EXPECT_EQ(view_position().x, 800 + 50 + 20 - 400);
    EXPECT_EQ(view_position().y, 900 + 40 + 20 - 300);
    move_box(b, 100, 100, 50, 40);
    canvas()->scrollBoxesIntoView({b}, false);
    EXPECT_EQ(view_position().x, 80);
    EXPECT_EQ(view_position().y, 80);
    canvas()->scrollSelectedObjectsIntoView(false);
    EXPECT_EQ(view_position().x, 80) << "no selection: nothing moves";
}

} // namespace

namespace {

using namespace qor::test;

TEST_F(CanvasTest, ASwitchOfDisplayKeepsTheScrollPosition) {
    box_at(0, 0, 1000, 1000);
    canvas()->doUpdateBounds();
    const qpt at{600, 700};
    canvas()->scrollViewportTo(&at, false);
    // Locking and unlocking are both crossed, and the last lock repeats the first from a view that
    // has already been switched back.
    for (char locked : {1, 0, 1}) {
        patcherview_set_locked(view_, locked);
        EXPECT_EQ(canvas()->getVisibleCanvasRect().x, 600) << int(locked);
        EXPECT_EQ(canvas()->getVisibleCanvasRect().y, 700) << int(locked);
    }
}

// Each row changes one flag on top of the rows before, so their order matters. The last two clear
// a "has" flag while the matching "enable" flag is still 1, and the bar goes all the same.
TEST_F(CanvasTest, TheViewsScrollBarFlagsSetTheViewportsBars) {
    const struct {
        const char *attr;
        long value;
        bool h, v;
    } cases[] = {{"enablehscroll", 1, true, false}, {"enablevscroll", 1, true, true},
                 {"hashorizscroll", 0, false, true}, {"hasvertscroll", 0, false, false}};
    for (const auto &k : cases) {
        ASSERT_EQ(object_attr_setlong(view_, gensym(k.attr), k.value), QERR_NONE);
        EXPECT_EQ(viewport()->isHorizontalScrollBarShown(), k.h) << k.attr;
        EXPECT_EQ(viewport()->isVerticalScrollBarShown(), k.v) << k.attr;
    }
}

} // namespace

namespace {

using namespace qor::test;

TEST_F(CanvasTest, ANewMinimumSpanOfTheViewWidensTheExtentAtOnce) {
    // No update is asked for here: setting the attribute must do it. The span runs from -200 to
    // 800, which makes the width 1000 although its right edge is at 800.
    const qrect span{-200, 0, 1000, 900};
    ASSERT_EQ(object_attr_set_rect(view_, gensym("minimumviewspan"), &span), QERR_NONE);
    EXPECT_EQ(content()->getWidth(), 1000);
    EXPECT_EQ(content()->getHeight(), 900);
}

} // namespace
