// The print object's pop-up over a box of a document in its window on
// the test's own X server: the bubble's settings, the lamp seen on the
// server, one bubble reused while it lives, nothing without a canvas, and
// a handle that outlives its bubble or its box (the sanitizer build
// catches any call into a freed one).
#include "windows/auxiliary/popup_component.h"

#include "patcherview/canvas/patcher_component.h"
#include "patcherview/components/box_component.h"
#include "support/document_window_harness.h"
#include "support/temp_folder.h"
#include "support/window_settle.h"

#include "qor/jbox.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/popup.h"

#include <gtest/gtest.h>

namespace {

using namespace qor::test;

const char kDocument[] = R"({
  "patcher" : {
    "fileversion" : 1, "classnamespace" : "box", "rect" : [ 60.0, 60.0, 420.0, 300.0 ],
    "locked" : 1,
    "boxes" : [ { "box" : { "id" : "obj-1", "qorclass" : "newobj", "numinlets" : 1,
                  "numoutlets" : 2, "patching_rect" : [ 120.0, 100.0, 80.0, 22.0 ],
                  "text" : "thispatcher" } } ],
    "lines" : [ ]
  }
})";

class PrintPopup : public ::testing::Test {
protected:
    void SetUp() override {
        if (harness.no_display())
            GTEST_SKIP() << harness.failure();
        ASSERT_TRUE(harness.ready()) << harness.failure();
        folder.put("popup.qorpat", kDocument);
        ASSERT_TRUE(harness.open(folder.full("popup.qorpat"))) << harness.failure();
        box = jpatcher_get_firstobject(harness.patcher());
        ASSERT_NE(box, nullptr);
        juce::Component *window = harness.canvas()->getTopLevelComponent();
        window->toFront(true);
        ASSERT_TRUE(pump_until([] { return juce::Process::isForegroundProcess(); }));
        popper = popup_new();
        ASSERT_NE(popper, nullptr);
    }
    // A bubble's fading image lives on the desktop's animator: it ends
    // before the display does.
    void TearDown() override {
        popup_free(popper);
        EXPECT_TRUE(pump_until([] { return !juce::Desktop::getInstance().getAnimator().isAnimating(); }));
    }
    PopupComponent *bubble() const { return dynamic_cast<PopupComponent *>(popper->popup.get()); }

    TempFolder folder{"qor_popup"};
    DocumentWindowHarness harness;
    object *box = nullptr;
    Popper *popper = nullptr;
};

TEST_F(PrintPopup, ATextShowsInABubbleOverTheBoxWithALamp) {
    popup_show(popper, box, harness.view(), "hello 1 2 3");
    PopupComponent *b = bubble();
    ASSERT_NE(b, nullptr);
    BoxComponent *component = harness.canvas()->boxComponentFromBox(box);
    EXPECT_EQ(b->getBoxComponent(), component);
    EXPECT_EQ(b->getWatchedComponent(), component);
    EXPECT_TRUE(b->isVisible());
    EXPECT_EQ(b->getText(), "hello 1 2 3");
    ASSERT_NE(b->getPeer(), nullptr);
    EXPECT_EQ(b->getPeer()->getStyleFlags() & 1026, 1026) << "temporary, ignoring keys";
    EXPECT_EQ(b->getFadeInTime(), 0);
    EXPECT_EQ(b->getFadeOutTime(), 250);
    EXPECT_EQ(b->getDuration(), 1500);
    EXPECT_EQ(b->getTimerInterval(), 1500);
    EXPECT_EQ(b->getDistance(), 1);
    bool self = false, children = false;
    b->getInterceptsMouseClicks(self, children);
    EXPECT_TRUE(self && children) << "the pointer resting on it keeps it";
    // The arrow's tip 1 pixel from the box, on the side with most room.
    const juce::Rectangle<int> r = component->getScreenBounds();
    const juce::Point<int> tip = b->getTip();
    EXPECT_TRUE(tip.x == r.getRight() + 1 || tip.x == r.getX() - 1 || tip.y == r.getY() - 1 ||
                tip.y == r.getBottom() + 1)
        << tip.toString() << " from " << r.toString();

    // The lit lamp as the server shows it: (255, 230, 128) at x 4..13 of
    // the content, the unlit one (153, 153, 153) 175 ms later.
    ASSERT_TRUE(b->getActivityIndicator()->isLit());
    const juce::Rectangle<int> content = b->getContentArea();
    const juce::Point<int> lamp(content.getX() + 8, content.getY() + content.getHeight() / 2 + 1);
    juce::Image seen = harness.pixels_of(*b);
    ASSERT_TRUE(seen.isValid());
    EXPECT_EQ(seen.getPixelAt(lamp.x, lamp.y), juce::Colour(255, 230, 128));
    ASSERT_TRUE(pump_until([&] { return !b->getActivityIndicator()->isLit(); }));
    seen = harness.pixels_of(*b);
    EXPECT_EQ(seen.getPixelAt(lamp.x, lamp.y), juce::Colour(153, 153, 153));
}

TEST_F(PrintPopup, TheNextTextReusesTheLiveBubbleAndANewOneFollowsItsEnd) {
    popup_show(popper, box, harness.view(), "first");
    juce::Component::SafePointer<PopupComponent> first(bubble());
    ASSERT_NE(first.getComponent(), nullptr);
    first->getActivityIndicator()->timerCallback();
    popup_show(popper, box, harness.view(), "second\nline");
    EXPECT_EQ(bubble(), first.getComponent());
    EXPECT_EQ(first->getText(), "second line");
    EXPECT_TRUE(first->getActivityIndicator()->isLit());
    first->timerCallback(); // 1,500 ms passed: it fades out and goes
    EXPECT_EQ(first.getComponent(), nullptr);
    EXPECT_EQ(bubble(), nullptr);
    popup_show(popper, box, harness.view(), "third");
    ASSERT_NE(bubble(), nullptr);
    EXPECT_EQ(bubble()->getText(), "third");
}

TEST_F(PrintPopup, NothingWithoutACanvasOrWithNullArguments) {
    popup_show(popper, box, harness.patcher(), "no canvas here");
    EXPECT_EQ(bubble(), nullptr);
    popup_show(nullptr, box, harness.view(), "x");
    popup_show(popper, nullptr, harness.view(), "x");
    popup_show(popper, box, nullptr, "x");
    popup_show(popper, box, harness.view(), nullptr);
    EXPECT_EQ(bubble(), nullptr);
    popup_free(nullptr);
}

TEST_F(PrintPopup, FreeingTheBoxWhileItShowsLeavesTheHandleEmpty) {
    popup_show(popper, box, harness.view(), "going");
    juce::Component::SafePointer<PopupComponent> b(bubble());
    ASSERT_NE(b.getComponent(), nullptr);
    object_free(box);
    box = nullptr;
    EXPECT_EQ(b.getComponent(), nullptr) << "gone with the box's component";
    EXPECT_EQ(bubble(), nullptr);
    // TearDown frees the handle with nothing left to delete.
}

TEST_F(PrintPopup, FreeingTheHandleEndsALiveBubble) {
    popup_show(popper, box, harness.view(), "ended");
    juce::Component::SafePointer<PopupComponent> b(bubble());
    ASSERT_NE(b.getComponent(), nullptr);
    popup_free(popper);
    popper = nullptr;
    EXPECT_EQ(b.getComponent(), nullptr);
}

} // namespace
