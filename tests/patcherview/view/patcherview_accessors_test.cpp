// The patcher-view accessors on the least view: its flags, rectangle and
// zoom through their attributes, its neighbours and patcher, and points
// carried between the canvas and the screen.
#include "tests/patcher/patcher_fixture.h"

#include "patcher/notify/patcher_notify.h"
#include "patcherview/canvas/patcher_component.h"
#include "patcherview/components/patcher_viewport.h"
#include "patcherview/view/patcherview_object.h"
#include "support/headless_view.h"

#include "qor/attr.h"
#include "qor/geometry.h"
#include "qor/message.h"
#include "qor/patcher.h"
#include "qor/patcherview.h"

namespace {

using namespace qor::test;

// Fixture for views made without a window. A test gets its views from least_view(), and the
// fixture keeps them so that TearDown can free whatever is still listed. A test that frees a view
// itself must take it out of views_ first, or it would be freed a second time.
class PatcherViewAccessors : public PatcherTest {
protected:
    // Views go before the base class tears down, so the patcher fixture is still whole while they
    // are being freed.
    void TearDown() override {
        for (object *v : views_)
            object_free(v);
        PatcherTest::TearDown();
    }
    // The returned pointer is borrowed: views_ keeps the entry that TearDown frees. With two calls
    // on one patcher the order of the calls matters, since the neighbour test expects the first
    // view made to be the patcher's first.
    object *least_view(object *p) {
        views_.push_back(qor::test::headless_view(p));
        return views_.back();
    }
    MessageThreadForTest message_thread_;
    std::vector<object *> views_;
};

using flag_get = char (*)(object *);
using flag_set = qerr (*)(object *, char);

TEST_F(PatcherViewAccessors, FlagsRectangleAndZoomGoThroughTheAttributes) {
    object *p = patcher();
    object *v = least_view(p);
    // A view starts with its patcher's lock.
    EXPECT_EQ(patcherview_get_locked(v), jpatcher_get_locked(p));
    // The loop below expects each flag to read 0 before it is set, so a lock taken over from the
    // patcher has to be cleared here.
    ASSERT_EQ(patcherview_set_locked(v, 0), QERR_NONE);
    struct Case {
        const char *name;
        flag_get get;
        flag_set set;
    } cases[] = {
        {"visible", patcherview_get_visible, patcherview_set_visible},
        {"locked", patcherview_get_locked, patcherview_set_locked},
        {"presentation", patcherview_get_presentation, patcherview_set_presentation},
    };
    // Each round sets one flag, reads it back both through its getter and through the attribute of
    // the same name, and puts it back to 0 for the next round.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.get(v), 0);
        ASSERT_EQ(c.set(v, 1), QERR_NONE);
        EXPECT_EQ(c.get(v), 1);
        EXPECT_EQ(object_attr_getlong(v, gensym(c.name)), 1);
        // Setting one flag must leave the other two alone. The address comparison skips the case
        // under test, which is 1 at this point.
        for (const Case &other : cases) {
            if (&other != &c) {
                EXPECT_EQ(other.get(v), 0) << other.name;
            }
        }
        ASSERT_EQ(c.set(v, 0), QERR_NONE);
    }
    EXPECT_EQ(patcherview_get_zoomfactor(v), 1.0);
    ASSERT_EQ(patcherview_set_zoomfactor(v, 1.5), QERR_NONE);
    EXPECT_EQ(patcherview_get_zoomfactor(v), 1.5);
    // Without a window the rectangle is where the canvas stands.
    PatcherComponent *canvas = reinterpret_cast<patcherview *>(v)->v_component;
    // The width and height expected below come from this size, while the position is asked of the
    // canvas, so the test does not depend on where it lies.
    canvas->setSize(300, 200);
    qrect out{};
    ASSERT_EQ(patcherview_get_rect(v, &out), QERR_NONE);
    EXPECT_EQ(std::vector<double>({out.x, out.y, out.width, out.height}),
              std::vector<double>({double(canvas->getScreenX()), double(canvas->getScreenY()), 300, 200}));
    // A null output is refused with an error code instead of being written through.
    EXPECT_NE(patcherview_get_rect(v, nullptr), QERR_NONE);
}

TEST_F(PatcherViewAccessors, NeighboursAndPatcher) {
    object *p = patcher();
    object *a = least_view(p), *b = least_view(p);
    EXPECT_EQ(patcherview_get_patcher(a), p);
    EXPECT_EQ(patcherview_get_nextview(a), b);
    EXPECT_EQ(patcherview_get_nextview(b), nullptr);
    // With nothing above it, a view is its own top view.
    EXPECT_EQ(patcherview_get_topview(b), b);
    EXPECT_EQ(jpatcher_get_firstview(p), a);
}

TEST_F(PatcherViewAccessors, PointsMoveBetweenCanvasAndScreen) {
    object *p = patcher();
    object *v = least_view(p);
    patcherview_set_zoomfactor(v, 2);
    // The canvas scrolled so that canvas (10, 20) is at the viewport's
    // top-left: that point is where the viewport is on the screen.
    PatcherComponent *canvas = reinterpret_cast<patcherview *>(v)->v_component;
    // No box is added in this test, so a wide minimum span is what gives the canvas room to scroll
    // to (10, 20).
    const qrect far{0, 0, 2000, 2000};
    object_attr_set_rect(v, gensym("minimumviewspan"), &far);
    const qpt corner{10, 20};
    canvas->scrollViewportTo(&corner, false);
    // The origin is read only after scrolling and is then the fixed point: the screen position
    // equals origin + (canvas point - corner) * zoom.
    const juce::Point<int> origin =
        canvas->getViewport()->localPointToGlobal(juce::Point<int>(0, 0));
    // At zoom 2 with the corner at (10, 20), canvas (15, 25) gives (5 * 2, 5 * 2) = (10, 10).
    // Points left of or above the corner give negative offsets, as (0, 0) gives (-20, -40), and
    // half units survive: 40.5 gives 20.5 * 2 = 41.
    struct Case {
        double cx, cy, dx, dy; // the screen point less the viewport's origin
    } cases[] = {{10, 20, 0, 0}, {15, 25, 10, 10}, {0, 0, -20, -40}, {-5, 40.5, -30, 41}};
    for (const Case &c : cases) {
        double sx = 0, sy = 0, cx = 0, cy = 0;
        ASSERT_EQ(patcherview_canvas_to_screen(v, c.cx, c.cy, &sx, &sy), QERR_NONE);
        EXPECT_EQ(sx, origin.x + c.dx);
        EXPECT_EQ(sy, origin.y + c.dy);
        // Feeding the screen point back has to return the exact canvas point, which shows the two
        // directions to be inverses.
        ASSERT_EQ(patcherview_screen_to_canvas(v, sx, sy, &cx, &cy), QERR_NONE);
        EXPECT_EQ(cx, c.cx);
        EXPECT_EQ(cy, c.cy);
    }
    // The view's own messages take whole screen pixels, as the window's do.
    qlong sx = 0, sy = 0;
    // The variables behind these pointers must be qlong here, unlike the doubles the accessor
    // functions fill.
    object_method(v, gensym("canvastoscreen"), 15.0, 25.0, &sx, &sy);
    EXPECT_EQ(sx, origin.x + 10);
    EXPECT_EQ(sy, origin.y + 10);
    double cx = 0, cy = 0;
    object_method(v, gensym("screentocanvas"), qlong(origin.x + 10), qlong(origin.y + 10), &cx,
                  &cy);
    EXPECT_EQ(cx, 15);
    EXPECT_EQ(cy, 25);
    double only = 0;
    // Either output may be null when the caller wants one coordinate; the other is still written,
    // here (25 - 20) * 2 = 10 below the origin.
    EXPECT_EQ(patcherview_canvas_to_screen(v, 15, 25, nullptr, &only), QERR_NONE);
    EXPECT_EQ(only, origin.y + 10);
    // Something that is no view has no such methods.
    EXPECT_EQ(patcherview_canvas_to_screen(patcher(), 1, 1, &only, &only), QERR_GENERIC);
    EXPECT_EQ(patcherview_screen_to_canvas(nullptr, 1, 1, &only, &only), QERR_GENERIC);
}

} // namespace

namespace {

using namespace qor::test;

TEST_F(PatcherViewAccessors, ShownViewsAreCountedForRedrawRequests) {
    object *p = patcher();
    object *a = least_view(p);
    object *b = least_view(p);
    EXPECT_EQ(jpatcher_hasvisibleview(p), 0) << "made, not shown";
    object_method(a, gensym("vis"));
    object_method(a, gensym("vis")); // already shown: counted once
    EXPECT_EQ(jpatcher_hasvisibleview(p), 1);
    object_method(b, gensym("vis"));
    // Both views are shown by now. The second "invis" must not count again: two steps down from
    // two would leave none, although b is still shown.
    object_method(a, gensym("invis"));
    object_method(a, gensym("invis"));
    EXPECT_EQ(jpatcher_hasvisibleview(p), 1) << "b is still shown";
    // Taken off the list first, because TearDown frees what is listed and b is freed right here,
    // while it still counts as shown.
    std::erase(views_, b);
    object_free(b);
    EXPECT_EQ(jpatcher_hasvisibleview(p), 0) << "a shown view that goes is no longer counted";
}

} // namespace
