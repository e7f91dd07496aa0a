// A view's rectangles without a window: its rectangle is where its canvas
// stands, its visible canvas rectangle zooms to fit when set (with room
// for the scroll bar the rest of the canvas needs), the unclipped one
// equals it, and the zoom steps are the menus'.
#include "tests/patcher/patcher_fixture.h"

#include "patcherview/canvas/patcher_component.h"
#include "patcherview/components/patcher_viewport.h"
#include "patcherview/view/patcherview_object.h"
#include "support/headless_view.h"

#include "qor/attr.h"
#include "qor/geometry.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/patcher.h"
#include "qor/patcherview.h"

#include <vector>

namespace {

using namespace qor::test;

// As a vector, a rectangle's four numbers are compared exactly in one EXPECT_EQ, and a failure
// prints all of them.
std::vector<double> as_list(const qrect &r) { return {r.x, r.y, r.width, r.height}; }

class PatcherViewRects : public PatcherTest {
protected:
    // The views go before the base fixture's teardown, so none outlives what that teardown
    // releases. A test must not free a view it got from view_of, or it would be freed twice.
    void TearDown() override {
        for (object *v : views_)
            object_free(v);
        PatcherTest::TearDown();
    }
    // The view is recorded before anything else is done with it, so a failed assertion later still
    // leaves it to TearDown. With no window to lay the canvas out, its size has to be set by hand.
    object *view_of(object *p, int w, int h) {
        views_.push_back(qor::test::headless_view(p));
        canvas(views_.back())->setSize(w, h);
        return views_.back();
    }
    static PatcherComponent *canvas(object *v) {
        return reinterpret_cast<patcherview *>(v)->v_component;
    }
    // The getter's result is ignored. Starting from -1 in every field makes an attribute that
    // answers nothing fail the comparisons instead of passing as zeros.
    static qrect rect(object *v, const char *name) {
        qrect r{-1, -1, -1, -1};
        object_attr_get_rect(v, gensym(name), &r);
        return r;
    }
    MessageThreadForTest message_thread_;
    std::vector<object *> views_;
};

TEST_F(PatcherViewRects, WithoutAWindowTheRectangleIsTheCanvasAndSettingItChangesNothing) {
    object *v = view_of(patcher(), 320, 200);
    const qrect before = rect(v, "rect");
    EXPECT_EQ(as_list(before), as_list({double(canvas(v)->getScreenX()),
                                        double(canvas(v)->getScreenY()), 320, 200}));
    const qrect elsewhere{10, 20, 300, 100};
    // The call reports success although the rectangle stays as it was, so the result alone does
    // not tell a caller that the view moved.
    ASSERT_EQ(patcherview_set_rect(v, &elsewhere), QERR_NONE);
    EXPECT_EQ(as_list(rect(v, "rect")), as_list(before));
    EXPECT_EQ(as_list(rect(v, "windowrect")), as_list(before)) << "no frame: the canvas";
    // Fewer than four numbers are refused.
    atom two[2];
    atom_setfloat(two, 1), atom_setfloat(two + 1, 2);
    EXPECT_NE(object_attr_setvalueof(v, gensym("rect"), 2, two), QERR_NONE);
    // The saved rectangle of a view with no window is its rectangle.
    qrect saved{};
    object_method(v, gensym("getsaverect"), &saved);
    EXPECT_EQ(as_list(saved), as_list(before));
}

TEST_F(PatcherViewRects, SettingTheVisibleCanvasRectangleZoomsToFitAndScrollsToItsCorner) {
    struct Case {
        const char *what;
        int w, h;
        bool bars, far_box;
        qrect wanted;
        // The smaller of the two ratios decides. For 400 by 300 in a 300 by 200 viewport these are
        // 300/400 = 0.75 and 200/300 = 0.667, so the height wins. A horizontal bar of thickness t
        // leaves (200 - t)/300, written here as 200/300 and 1/300. In the 800 by 600 case the
        // height again decides, since (600 - t)/300 is below 800/400.
        double zoom_less_bar[2]; // zoom = [0] - [1] * thickness
    } cases[] = {
        {"fits: twice", 800, 600, false, false, {0, 0, 400, 300}, {2.0, 0}},
        {"too small: the height decides", 300, 200, false, false, {0, 0, 400, 300}, {200.0 / 300, 0}},
        {"bars but nothing beyond", 300, 200, true, false, {0, 0, 400, 300}, {200.0 / 300, 0}},
        {"a box beyond: room for the bar", 300, 200, true, true, {0, 0, 400, 300},
         {200.0 / 300, 1.0 / 300}},
        {"a box beyond in a viewport that fits twice", 800, 600, true, true, {0, 0, 400, 300},
         {2.0, 1.0 / 300}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A patcher of its own for each case keeps the far box of one case out of the next.
        object *p = patcher();
        if (c.far_box) {
            TestBox *b = box(p);
            // The box spans 600 to 650 across, beyond the wanted width of 400, but 20 to 40 down,
            // within the height of 300. So only the horizontal bar is needed, and it costs height.
            const qrect far{600, 20, 50, 20};
            jbox_set_patching_rect(&b->b.b_ob, &far);
        }
        object *v = view_of(p, c.w, c.h);
        patcherview_setenablescrollbars(reinterpret_cast<patcherview *>(v), c.bars, c.bars);
        // The thickness is asked of the viewport, so the expected zoom holds whatever look draws
        // the bars.
        const double t = canvas(v)->getViewport()->getScrollBarThickness();
        ASSERT_EQ(object_attr_set_rect(v, gensym("visiblecanvasrect"), &c.wanted), QERR_NONE);
        const double zoom = c.zoom_less_bar[0] - c.zoom_less_bar[1] * t;
        EXPECT_DOUBLE_EQ(patcherview_get_zoomfactor(v), zoom);
        // Only the corner is compared with the wanted rectangle, because the axis that did not
        // decide shows more: at zoom 2/3 a viewport 300 wide spans 450 canvas units, not 400.
        const qrect shown = rect(v, "visiblecanvasrect");
        EXPECT_NEAR(shown.x, 0, 1e-9);
        EXPECT_NEAR(shown.y, 0, 1e-9);
        EXPECT_EQ(as_list(rect(v, "unclippedcanvasrect")), as_list(shown));
    }
}

TEST_F(PatcherViewRects, TheFittedRectangleIsScrolledToTheTopLeft) {
    object *p = patcher();
    object *v = view_of(p, 400, 300);
    patcherview_setenablescrollbars(reinterpret_cast<patcherview *>(v), 0, 0);
    const qrect far{0, 0, 3000, 3000};
    // This test puts no box in the patcher, so the minimum span is what gives the view an extent
    // to scroll in.
    object_attr_set_rect(v, gensym("minimumviewspan"), &far);
    // Both ratios are 2 (400/200 and 300/150), so neither axis shows extra and the rectangle shown
    // can equal the wanted one exactly.
    const qrect wanted{300, 150, 200, 150};
    ASSERT_EQ(object_attr_set_rect(v, gensym("visiblecanvasrect"), &wanted), QERR_NONE);
    EXPECT_DOUBLE_EQ(patcherview_get_zoomfactor(v), 2.0);
    const qrect shown = rect(v, "visiblecanvasrect");
    EXPECT_EQ(as_list(shown), as_list(wanted));
    // The span covers at least what is shown.
    const qrect span = rect(v, "viewspan");
    EXPECT_LE(span.x, shown.x);
    EXPECT_GE(span.x + span.width, shown.x + shown.width);
    // A rectangle with no area is not a zoom.
    const qrect flat{0, 0, 0, 100};
    // A width of 0 would give the ratio 400/0. The setter's result is left unchecked; what matters
    // is that the earlier zoom of 2 survives.
    object_attr_set_rect(v, gensym("visiblecanvasrect"), &flat);
    EXPECT_DOUBLE_EQ(patcherview_get_zoomfactor(v), 2.0);
}

TEST_F(PatcherViewRects, ConversionsWithNullOutputsStoreNothingAndTheZoomStepsAreTheMenus) {
    object *v = view_of(patcher(), 200, 100);
    EXPECT_EQ(patcherview_screen_to_canvas(v, 5, 5, nullptr, nullptr), QERR_NONE);
    EXPECT_EQ(patcherview_canvas_to_screen(v, 5, 5, nullptr, nullptr), QERR_NONE);
    int count = 0;
    int *steps = nullptr;
    patcherview_get_zoomtable(v, &count, &steps);
    // The count is asserted first because the vector below reads that many steps through the
    // pointer.
    ASSERT_EQ(count, 9);
    EXPECT_EQ(std::vector<int>(steps, steps + count),
              (std::vector<int>{25, 50, 75, 100, 125, 150, 200, 300, 400}));
    // No peer: the display's scale.
    double scale = 0;
    object_method(v, gensym("getdevicescalefactor"), &scale);
    EXPECT_GT(scale, 0.0);
    // Nowhere near a canvas on the desktop.
    EXPECT_EQ(patcherview_findpatcherview(-30000, -30000), nullptr);
}

} // namespace
