// The patcher window frame in a document's real window: a pending message
// slides the message bar in over the canvas's top and the close square,
// pressed, dragged off and back and released, clears it; the drawer opens
// beside the patcher (the window grows by the drawer and its divider),
// the divider dragged left widens it, and dragged almost shut closes it.
// Animations are awaited by running the message loop until the desktop's
// animator is done; the pixels come from the X server. Like every window
// test it lives with the canvas's, which run before anything else in the
// process speaks to a display.
#include "support/test_theme.h"
#include "support/test_paths.h"
#include "support/document_window_harness.h"
#include "support/window_settle.h"

#include "patcher/notify/patcher_messagebar.h"
#include "patcherview/canvas/patcher_component.h"
#include "patcherview/view/patcherview_object.h"
#include "windows/frame/divider_component.h"
#include "windows/frame/drawer_component.h"
#include "windows/frame/patcher_frame_bar_container_component.h"
#include "windows/frame/patcher_frame_component.h"
#include "windows/wind/qor_top_level_window.h"

#include "qor/attr.h"
#include "qor/patcher.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace juce {
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace {

using qor::test::DocumentWindowHarness;

std::string fixture(const char *name) {
    return std::string(QOR_TESTS_PATCHERVIEW_DIR) + "/fixtures/" + name;
}

// The document's window: 360 x 240, its editing background (0.8, 0.6, 0.4).
constexpr int kW = 360, kH = 240, kDrawer = 200;
const juce::Colour kCanvas = juce::Colour::fromFloatRGBA(0.8f, 0.6f, 0.4f, 1.0f);
const juce::Colour kContent = juce::Colour(0xff10e020);

bool near(juce::Colour a, juce::Colour b) { return qor::test::near_rgb(a, b, 3); }

using qor::test::pump_until;

struct SolidContent : juce::Component {
    void paint(juce::Graphics &g) override { g.fillAll(kContent); }
};

class DocumentWindowFrame : public ::testing::Test {
protected:
    void SetUp() override {
        if (harness.no_display())
            GTEST_SKIP() << harness.failure();
        ASSERT_TRUE(harness.ready()) << harness.failure();
        ASSERT_TRUE(harness.open(fixture("box_frame.qorpat"))) << harness.failure();
        frame = dynamic_cast<PatcherFrameComponent *>(reinterpret_cast<patcherview *>(harness.view())->v_frame);
        ASSERT_NE(frame, nullptr) << "a document's window shows its canvas in a frame";
        ASSERT_EQ(frame->getBounds(), juce::Rectangle<int>(0, 0, kW, kH));
    }
    // The resize and the bars' slides have ended.
    bool settled() {
        auto &animator = juce::Desktop::getInstance().getAnimator();
        const bool done = pump_until([&] {
            return !animator.isAnimating() && !frame->isWindowAnimating() && !frame->isPatcherAnimating();
        });
        return done && harness.paint_now();
    }
    juce::Colour pixel(int x, int y) {
        juce::Image image = harness.pixels();
        return image.isValid() ? image.getPixelAt(x, y) : juce::Colour();
    }
    DocumentWindowHarness harness;
    PatcherFrameComponent *frame = nullptr;
};

TEST_F(DocumentWindowFrame, APendingMessageShowsAndTheCloseSquareClearsIt) {
    object *box = jpatcher_get_firstobject(harness.patcher());
    ASSERT_NE(box, nullptr);
    jpatcher_error_obtrusive(harness.patcher(), box, "look here", nullptr, nullptr, nullptr);
    ASSERT_TRUE(settled()) << harness.failure();
    const int bar = frame->getMessageBar()->getHeight();
    ASSERT_GT(bar, 0);
    EXPECT_EQ(frame->getMessageSlot()->getBounds(), juce::Rectangle<int>(0, 0, kW, bar));
    // The bar pushes the patcher down by its height, the window stays.
    EXPECT_EQ(frame->getPatcherComponent()->getBounds(), juce::Rectangle<int>(0, bar, kW, kH - bar));
    EXPECT_FALSE(near(pixel(kW / 2, bar / 2), kCanvas));
    EXPECT_TRUE(near(pixel(kW / 2, bar + 5), kCanvas));
    // Pressed in the close square, dragged off it and back, released.
    const juce::Point<float> close{float(kW - bar / 2), float(bar / 2)};
    harness.press(close);
    harness.drag({float(kW / 2), float(bar / 2)});
    harness.drag(close);
    harness.release(close);
    EXPECT_NE(jpatcher_get_obtrusiveerror(harness.patcher(), 0, nullptr, nullptr, nullptr, nullptr,
                                          nullptr, nullptr, nullptr),
              QERR_NONE)
        << "the message is gone";
    ASSERT_TRUE(settled()) << harness.failure();
    EXPECT_EQ(frame->getPatcherComponent()->getBounds(), juce::Rectangle<int>(0, 0, kW, kH));
    EXPECT_TRUE(near(pixel(kW / 2, bar / 2), kCanvas));
}

TEST_F(DocumentWindowFrame, TheDrawerOpensBesideThePatcherAndTheDividerResizesAndClosesIt) {
    QorTopLevelWindow *window = harness.window();
    const juce::Rectangle<int> before = window->getBounds();
    object_attr_setlong(harness.view(), gensym("drawerwidth"), kDrawer);
    SolidContent content;
    frame->openDrawer(&content);
    EXPECT_TRUE(frame->isWindowAnimating());
    ASSERT_TRUE(settled()) << harness.failure();
    const int d = DividerComponent::width;
    EXPECT_EQ(window->getBounds(), before.withWidth(kW + d + kDrawer));
    EXPECT_EQ(frame->getPatcherComponent()->getBounds(), juce::Rectangle<int>(0, 0, kW, kH));
    EXPECT_EQ(frame->getDrawer()->getBounds(), juce::Rectangle<int>(kW + d, 0, kDrawer, kH));
    EXPECT_EQ(frame->getDrawerWidth(), kDrawer);
    EXPECT_TRUE(near(pixel(kW + d + kDrawer / 2, kH / 2), kContent));
    EXPECT_TRUE(near(pixel(kW - 5, kH / 2), kCanvas));

    // Dragged 40 pixels left, the drawer widens and the patcher gives way.
    const float y = float(kH / 2), x0 = float(kW + 1);
    harness.press({x0, y});
    harness.drag({x0 - 20, y});
    harness.drag({x0 - 40, y});
    harness.release({x0 - 40, y});
    ASSERT_TRUE(harness.paint_now()) << harness.failure();
    EXPECT_EQ(frame->getDrawer()->getWidth(), kDrawer + 40);
    EXPECT_EQ(frame->getDrawer()->getSavedWidth(), kDrawer + 40);
    EXPECT_EQ(frame->getPatcherComponent()->getWidth(), kW - 40);
    EXPECT_TRUE(near(pixel(kW - 20, kH / 2), kContent));

    // Dragged to the right edge it is under 50 pixels at the release:
    // the drawer closes and the window gives its room back.
    const float x1 = float(kW - 40 + 1), right = float(kW + d + kDrawer - 10);
    harness.press({x1, y});
    harness.drag({right, y});
    harness.release({right, y});
    EXPECT_FALSE(frame->isDrawerOpen());
    ASSERT_TRUE(settled()) << harness.failure();
    EXPECT_FALSE(frame->getDrawer()->isVisible());
    EXPECT_EQ(frame->getPatcherComponent()->getRight(), window->getWidth());
}

} // namespace
