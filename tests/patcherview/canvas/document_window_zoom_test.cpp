// Zoom and scrolling of a document's real window as the user sees them:
// the box drawn twice as large and moved by the scroll in the server's
// pixels; the window's rectangle read from its peer and set to the
// smallest pixel rectangle around the one asked; the view found under a
// screen point of its canvas.
#include "support/test_theme.h"
#include "support/test_paths.h"
#include "support/document_window_harness.h"
#include "support/window_settle.h"

#include "patcherview/canvas/patcher_component.h"
#include "patcherview/components/patcher_viewport.h"
#include "patcherview/view/patcherview_object.h"
#include "windows/wind/qor_top_level_window.h"

#include "qor/attr.h"
#include "qor/geometry.h"
#include "qor/message.h"
#include "qor/patcherview.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using qor::test::DocumentWindowHarness;

std::string fixture(const char *name) {
    return std::string(QOR_TESTS_PATCHERVIEW_DIR) + "/fixtures/" + name;
}

// The document: a 360 x 240 window, the editing background (0.8, 0.6,
// 0.4), one box at (60, 40) of 80 x 22 filled with (0.25, 0.3, 0.35).
constexpr int kW = 360, kH = 240;
const juce::Colour kCanvas = juce::Colour::fromFloatRGBA(0.8f, 0.6f, 0.4f, 1.0f);
const juce::Colour kBox = juce::Colour::fromFloatRGBA(0.25f, 0.3f, 0.35f, 1.0f);

std::vector<double> as_list(const qrect &r) { return {r.x, r.y, r.width, r.height}; }

class DocumentWindowZoom : public ::testing::Test {
protected:
    void SetUp() override {
        if (harness.no_display())
            GTEST_SKIP() << harness.failure();
        ASSERT_TRUE(harness.ready()) << harness.failure();
        ASSERT_TRUE(harness.open(fixture("box_frame.qorpat"))) << harness.failure();
    }
    juce::Colour pixel(int x, int y) {
        juce::Image image = harness.pixels();
        return image.isValid() ? image.getPixelAt(x, y) : juce::Colour();
    }
    // The box's fill seen halfway down, past its text, inside its right
    // edge (its frame bands run along the top and bottom), and the canvas
    // just past each of its edges.
    void expect_box_at(int x, int y, int w, int h) {
        ASSERT_TRUE(harness.paint_now()) << harness.failure();
        juce::Image image = harness.pixels();
        ASSERT_TRUE(image.isValid());

        auto at = [&](int px, int py) { return image.getPixelAt(px, py); };
        EXPECT_TRUE(qor::test::near_rgb(at(x + w - w / 20, y + h / 2), kBox, 3));
        EXPECT_TRUE(qor::test::near_rgb(at(x - 4, y + h / 2), kCanvas, 3));
        EXPECT_TRUE(qor::test::near_rgb(at(x + w + 4, y + h / 2), kCanvas, 3));
        EXPECT_TRUE(qor::test::near_rgb(at(x + w / 2, y + h + 4), kCanvas, 3));
        EXPECT_TRUE(qor::test::near_rgb(at(x + w / 2, y - 4), kCanvas, 3));
    }
    DocumentWindowHarness harness;
};

TEST_F(DocumentWindowZoom, ZoomAndScrollMoveTheBoxWhereTheUserSeesIt) {
    object *v = harness.view();
    expect_box_at(60, 40, 80, 22);
    ASSERT_EQ(patcherview_set_zoomfactor(v, 2.0), QERR_NONE);
    const qpt corner{30, 20};
    object_method(v, gensym("scrollto"), &corner, nullptr);
    // Canvas (30, 20) at the window's corner, twice the size.
    expect_box_at(60, 40, 160, 44);
    qrect shown{};
    object_attr_get_rect(v, gensym("visiblecanvasrect"), &shown);
    // The scroll bars the larger canvas needs take their room.
    const juce::Viewport *viewport = harness.canvas()->getViewport();
    EXPECT_EQ(as_list(shown), as_list({30, 20, viewport->getViewWidth() / 2.0,
                                       viewport->getViewHeight() / 2.0}));
    // Asked to show the box's own rectangle, the view fits it: the box
    // fills the window's width (less the bar's room when the canvas
    // reaches beyond), its left edge at the window's.
    const qrect box{60, 40, 80, 22};
    object_attr_set_rect(v, gensym("visiblecanvasrect"), &box);
    const double zoom = patcherview_get_zoomfactor(v);
    EXPECT_GT(zoom, 2.0);
    object_attr_get_rect(v, gensym("visiblecanvasrect"), &shown);
    EXPECT_NEAR(shown.x, 60, 0.5);
    EXPECT_NEAR(shown.y, 40, 0.5);
    ASSERT_TRUE(harness.paint_now()) << harness.failure();
    EXPECT_TRUE(qor::test::near_rgb(pixel(int(76 * zoom), int(11 * zoom)), kBox, 3));
}

TEST_F(DocumentWindowZoom, TheWindowRectangleIsThePeersAndIsSetToWholePixelsAroundTheOneAsked) {
    object *v = harness.view();
    juce::ComponentPeer *peer = harness.window()->getPeer();
    ASSERT_NE(peer, nullptr);
    qrect r{};
    object_attr_get_rect(v, gensym("windowrect"), &r);
    const juce::Point<int> at = peer->localToGlobal(juce::Point<int>());
    EXPECT_EQ(as_list(r), as_list({double(at.x), double(at.y), double(peer->getBounds().getWidth()),
                                   double(peer->getBounds().getHeight())}));
    const qrect asked{100.5, 80.2, 400.2, 300.0};
    ASSERT_EQ(object_attr_set_rect(v, gensym("windowrect"), &asked), QERR_NONE);
    EXPECT_EQ(peer->getBounds(), juce::Rectangle<int>(100, 80, 401, 301));
    // The view's rectangle is its canvas on the screen.
    qrect view{};
    patcherview_get_rect(v, &view);
    const juce::Rectangle<int> canvas = harness.canvas()->getScreenBounds();
    EXPECT_EQ(as_list(view), as_list({double(canvas.getX()), double(canvas.getY()),
                                      double(canvas.getWidth()), double(canvas.getHeight())}));
}

TEST_F(DocumentWindowZoom, TheViewUnderAScreenPointIsTheCanvasThere) {
    const juce::Rectangle<int> canvas = harness.canvas()->getScreenBounds();
    EXPECT_EQ(patcherview_findpatcherview(canvas.getCentreX(), canvas.getCentreY()), harness.view());
    // Over the box too: its component lies inside the canvas.
    int sx = 0, sy = 0;
    harness.canvas()->canvasToScreen(100, 50, sx, sy);
    EXPECT_EQ(patcherview_findpatcherview(sx, sy), harness.view());
    EXPECT_EQ(patcherview_findpatcherview(canvas.getRight() + 50, canvas.getBottom() + 50), nullptr);
}

} // namespace
