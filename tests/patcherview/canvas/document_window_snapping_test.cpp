// Snapping in a real window: a box dragged through the window's peer lands
// on the edge it came near, and the guide the user sees is drawn there
// while the drag lasts and gone after it.
#include "patcherview/canvas/patcher_component.h"
#include "support/test_paths.h"
#include "patcherview/components/patcher_viewport.h"
#include "patcherview/overlays/alignment_guide_component.h"
#include "support/document_window_harness.h"

#include "qor/attr.h"
#include "qor/jbox.h"
#include "qor/patcher.h"
#include "qor/patcherview.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using qor::test::DocumentWindowHarness;

class DocumentWindowSnapping : public ::testing::Test {
protected:
    void SetUp() override {
        if (harness.no_display())
            GTEST_SKIP() << harness.failure();
        ASSERT_TRUE(harness.ready()) << harness.failure();
        ASSERT_TRUE(harness.open(std::string(QOR_TESTS_PATCHERVIEW_DIR) +
                                 "/fixtures/drawn_document.qorpat"))
            << harness.failure();
        harness.canvas()->getViewport()->setViewPosition(0, 0, 0);
        for (object *b = jpatcher_get_firstobject(harness.patcher()); b; b = jbox_get_nextobject(b))
            boxes.push_back(b);
        ASSERT_EQ(boxes.size(), 3u);
        object_attr_setlong(harness.view(), gensym("snaptoobjects"), 1);
        object_attr_setlong(harness.view(), gensym("gridsnap"), 0);
    }
    qrect rect(object *b) const {
        qrect r{};
        jbox_get_patching_rect(b, &r);
        return r;
    }
    juce::Point<float> at(double x, double y) const {
        int wx = 0, wy = 0;
        harness.canvas()->canvasToComponentPosition(harness.canvas(), x, y, wx, wy);
        return harness.canvas()->getScreenPosition().toFloat() +
               juce::Point<float>(float(wx), float(wy)) -
               harness.canvas()->getTopLevelComponent()->getScreenPosition().toFloat();
    }
    std::vector<AlignmentGuideComponent *> guides() const {
        std::vector<AlignmentGuideComponent *> found;
        for (juce::Component *c : harness.canvas()->getToolsLayer()->getChildren())
            if (auto *g = dynamic_cast<AlignmentGuideComponent *>(c))
                found.push_back(g);
        return found;
    }

    DocumentWindowHarness harness;
    std::vector<object *> boxes;
};

TEST_F(DocumentWindowSnapping, ADraggedBoxLandsOnANearEdgeWithTheGuideDrawnWhileItMoves) {
    // The third box (115, 100, 80 x 22) goes up beside the first (20, 10,
    // 80 x 22) until its top is 2 units below the first's.
    object *b = nullptr;
    for (object *x : boxes)
        if (rect(x).x == 115)
            b = x;
    ASSERT_NE(b, nullptr);
    const juce::Point<float> from = at(155, 111);
    harness.press(from);
    harness.drag(from + juce::Point<float>(20, -40));
    harness.drag(from + juce::Point<float>(35, -88));
    EXPECT_DOUBLE_EQ(rect(b).x, 150);
    EXPECT_DOUBLE_EQ(rect(b).y, 10);
    ASSERT_EQ(guides().size(), 1u);
    double gx = 0, gy = 0, gw = 0, gh = 0;
    guides().front()->getBoundsCanvasRelative(gx, gy, gw, gh);
    EXPECT_DOUBLE_EQ(gy, 10);
    EXPECT_DOUBLE_EQ(gh, 1);
    EXPECT_DOUBLE_EQ(gx, 20) << "from the first box's left";
    EXPECT_DOUBLE_EQ(gx + gw, 230) << "to the moved box's right";

    // Between the two boxes, where nothing else is drawn, the guide's row
    // is in the guide colour and the row below it is not.
    ASSERT_TRUE(harness.paint_now());
    const juce::Image image = harness.pixels();
    ASSERT_TRUE(image.isValid());
    const juce::Colour want = AlignmentGuideComponent::getGuideColour();
    const juce::Point<int> on = at(125, 10).toInt(), below = at(125, 13).toInt();
    auto near = [](juce::Colour a, juce::Colour c) {
        return std::abs(a.getRed() - c.getRed()) <= 8 && std::abs(a.getGreen() - c.getGreen()) <= 8 &&
               std::abs(a.getBlue() - c.getBlue()) <= 8;
    };
    EXPECT_TRUE(near(image.getPixelAt(on.x, on.y), want))
        << image.getPixelAt(on.x, on.y).toDisplayString(true) << " want "
        << want.toDisplayString(true);
    EXPECT_FALSE(near(image.getPixelAt(below.x, below.y), want));

    harness.release(from + juce::Point<float>(35, -88));
    EXPECT_DOUBLE_EQ(rect(b).y, 10);
    EXPECT_TRUE(guides().empty()) << "a pointer gesture's guide fades at its end";
}

} // namespace
