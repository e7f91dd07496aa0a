// The patcher window frame under a real window manager (openbox on an X
// server of its own, 1024 x 768, started by tests/windows/window_manager.sh
// as windows.frame_window_manager): the drawer grows the window when the
// monitor has room for it, shrinks to the room when that is at least 280
// pixels, and otherwise stays inside the window, the patcher giving up
// the drawer's width; and a resize the window manager makes while a
// mouse button is held is the user's, the window's own never is.
// Skipped in any other run.
// GoogleTest comes first: the X headers define None.
#include <gtest/gtest.h>

#include "tests/windows/window_manager_suite.h"

#include "patcherview/view/patcherview_object.h"
#include "patcher/patchers/patcher_object.h"
#include "runtime/startup/startup_internal.h"
#include "support/boot.h"
#include "support/fake_input.h"
#include "support/headless_view.h"
#include "windows/frame/divider_component.h"
#include "windows/frame/drawer_component.h"
#include "windows/frame/patcher_frame_component.h"

#include "qor/patcher.h"
#include "qor/symbol.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using namespace qor::test::window;

constexpr int kScreenWidth = 1024, kSavedDrawer = 400;

class FrameUnderWindowManager : public WindowManagerSuite {
protected:
    void SetUp() override {
        if (!ui)
            GTEST_SKIP() << "runs under its own window manager (windows.frame_window_manager)";
        patcher = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
        view = qor::test::headless_view(patcher);
        object_attr_setlong(view, gensym("drawerwidth"), kSavedDrawer);
        frame = std::make_unique<PatcherFrameComponent>(view);
        window = std::make_unique<TestWindow>(frame.get());
    }
    void TearDown() override {
        window.reset();
        frame.reset();
        if (view)
            object_free(view);
        if (patcher)
            object_free(patcher);
    }
    // Shown at a place and size of its content, framed by the manager.
    bool show_at(juce::Rectangle<int> place) {
        window->native->makeVisible();
        if (!pump_until([&] { return frame_extents(window->xid()).size() == 4; }))
            return false;
        window->native->setBounds(place);
        return pump_until([&] { return window->native->getBounds() == place && frame->getWidth() == place.getWidth(); });
    }
    bool settled() {
        auto &animator = juce::Desktop::getInstance().getAnimator();
        return pump_until([&] {
            return !animator.isAnimating() && !frame->isWindowAnimating() && !frame->isPatcherAnimating();
        });
    }
    // The room beside the window up to the monitor's right edge less the
    // manager's right border and a margin of 10.
    int room(juce::Rectangle<int> place) {
        const auto extents = frame_extents(window->xid());
        return kScreenWidth - int(extents[1]) - 10 - place.getRight();
    }

    object *patcher = nullptr;
    object *view = nullptr;
    std::unique_ptr<PatcherFrameComponent> frame;
    std::unique_ptr<TestWindow> window;
    juce::Component content;
};

TEST_F(FrameUnderWindowManager, TheDrawerTakesTheRoomBesideTheWindowOrStaysInside) {
    const int d = DividerComponent::width;
    struct Case {
        juce::Rectangle<int> place;
        enum { grows, shrinksToRoom, staysInside } expect;
    } cases[] = {
        {{50, 100, 300, 200}, Case::grows},
        {{400, 100, 300, 200}, Case::shrinksToRoom},
        {{450, 100, 500, 200}, Case::staysInside},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.place.toString());
        TearDown();
        SetUp();
        ASSERT_TRUE(show_at(c.place));
        const int space = room(c.place);
        const auto started = std::chrono::steady_clock::now();
        frame->openDrawer(&content);
        ASSERT_TRUE(settled());
        const auto took = std::chrono::steady_clock::now() - started;
        const auto bounds = window->native->getBounds();
        switch (c.expect) {
        case Case::grows:
            ASSERT_GE(space, kSavedDrawer);
            EXPECT_EQ(bounds, c.place.withWidth(c.place.getWidth() + d + kSavedDrawer));
            EXPECT_EQ(frame->getDrawer()->getWidth(), kSavedDrawer);
            EXPECT_EQ(frame->getPatcherComponent()->getWidth(), c.place.getWidth());
            EXPECT_GE(took, std::chrono::milliseconds(PatcherFrameComponent::resizeMs - 20));
            break;
        case Case::shrinksToRoom:
            ASSERT_GE(space, PatcherFrameComponent::drawerLeastRoom);
            ASSERT_LT(space, kSavedDrawer);
            EXPECT_EQ(bounds, c.place.withWidth(c.place.getWidth() + d + space));
            EXPECT_EQ(frame->getDrawer()->getWidth(), space);
            break;
        case Case::staysInside:
            ASSERT_LT(space, PatcherFrameComponent::drawerLeastRoom);
            EXPECT_EQ(bounds, c.place);
            EXPECT_EQ(frame->getPatcherComponent()->getWidth(), c.place.getWidth() - kSavedDrawer);
            EXPECT_EQ(frame->getDrawer()->getRight(), c.place.getWidth());
            // It closes inside the window too: the patcher takes the room back.
            frame->closeDrawer();
            ASSERT_TRUE(settled());
            EXPECT_EQ(window->native->getBounds(), c.place);
            EXPECT_EQ(frame->getPatcherComponent()->getWidth(), c.place.getWidth());
            EXPECT_FALSE(frame->getDrawer()->isVisible());
            break;
        }
        EXPECT_TRUE(frame->isDrawerOpen() || c.expect == Case::staysInside);
    }
}

TEST_F(FrameUnderWindowManager, AResizeWithAButtonHeldIsTheUsersAndTheWindowsOwnIsNot) {
    const juce::Rectangle<int> place{100, 100, 300, 200};
    ASSERT_TRUE(show_at(place));
    qor::test::FakeInput input(std::getenv("DISPLAY"));
    ASSERT_TRUE(input.ready());
    // The button goes down away from the window, on the bare screen.
    XTestFakeMotionEvent(input.display(), -1, kScreenWidth - 5, 700, CurrentTime);
    input.button(true);
    XResizeWindow(input.display(), window->xid(), 340, 200);
    XSync(input.display(), False);
    ASSERT_TRUE(pump_until([&] { return window->native->getWidth() == 340; }));
    EXPECT_TRUE(window->native->isUserSizing());
    window->native->setBounds(place);
    ASSERT_TRUE(pump_until([&] { return window->native->getWidth() == 300; }));
    EXPECT_FALSE(window->native->isUserSizing()) << "the window's own resize";
    XResizeWindow(input.display(), window->xid(), 360, 200);
    XSync(input.display(), False);
    ASSERT_TRUE(pump_until([&] { return window->native->getWidth() == 360; }));
    EXPECT_TRUE(window->native->isUserSizing());
    input.button(false);
    EXPECT_FALSE(window->native->isUserSizing()) << "the button is up";
}

TEST_F(FrameUnderWindowManager, InFullScreenTheWindowStaysAndTheDrawerOpensInside) {
    ASSERT_TRUE(show_at({100, 100, 400, 300}));
    frame->getPatcherToolbarComponent(1)->addCommandItem(gensym("lock"));
    window->native->setReallyFullScreen(true);
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
    ASSERT_TRUE(pump_until([&] { return window->native->getBounds() == screen && frame->getBounds().getWidth() == screen.getWidth(); }));
    ASSERT_TRUE(window->native->isFullScreen());
    // A mode change only lays out again.
    frame->setToolbarMode(PatcherToolbarComponent::allToolbars, true);
    EXPECT_FALSE(frame->isWindowAnimating());
    EXPECT_EQ(frame->getPatcherComponent()->getY(), PatcherToolbarComponent::thickness);
    frame->openDrawer(&content);
    EXPECT_TRUE(frame->isPatcherAnimating());
    ASSERT_TRUE(settled());
    EXPECT_EQ(window->native->getBounds(), screen);
    EXPECT_EQ(frame->getPatcherComponent()->getWidth(), screen.getWidth() - kSavedDrawer);
    EXPECT_EQ(frame->getDrawer()->getRight(), screen.getWidth());
    window->native->setReallyFullScreen(false);
}

TEST_F(FrameUnderWindowManager, WithCommandHeldAHandResizeMovesTheDrawerNotThePatcher) {
    const juce::Rectangle<int> place{50, 100, 300, 200};
    ASSERT_TRUE(show_at(place));
    frame->openDrawer(&content);
    ASSERT_TRUE(settled());
    const int d = DividerComponent::width, grown = 300 + d + kSavedDrawer;
    ASSERT_EQ(window->native->getWidth(), grown);
    qor::test::FakeInput input(std::getenv("DISPLAY"));
    ASSERT_TRUE(input.ready());
    XTestFakeMotionEvent(input.display(), -1, kScreenWidth - 5, 700, CurrentTime);
    input.press(XK_Control_L);
    input.button(true);
    // The key reaches the program as an event of its own: on a loaded
    // machine it can come after the first resize unless the test waits.
    ASSERT_TRUE(pump_until([] {
        const juce::ModifierKeys held = juce::ModifierKeys::getCurrentModifiersRealtime();
        return held.isCommandDown() && held.isAnyMouseButtonDown();
    }));
    auto resize_to = [&](int width) {
        XResizeWindow(input.display(), window->xid(), unsigned(width), 200);
        XSync(input.display(), False);
        return pump_until([&] { return window->native->getWidth() == width && frame->getWidth() == width; });
    };
    // Wider by 60: the drawer takes it and keeps it as its width.
    ASSERT_TRUE(resize_to(grown + 60));
    EXPECT_EQ(frame->getPatcherComponent()->getWidth(), 300);
    EXPECT_EQ(frame->getDrawer()->getWidth(), kSavedDrawer + 60);
    EXPECT_EQ(frame->getDrawer()->getSavedWidth(), kSavedDrawer + 60);
    ASSERT_TRUE(resize_to(300 + d + 100));
    EXPECT_EQ(frame->getPatcherComponent()->getWidth(), 300);
    EXPECT_EQ(frame->getDrawer()->getWidth(), 100);
    // Narrow enough to leave the drawer 49 pixels or less: the patcher
    // shrinks instead, the drawer keeps its width.
    ASSERT_TRUE(resize_to(300 + d + 45));
    EXPECT_EQ(frame->getDrawer()->getWidth(), 100);
    EXPECT_EQ(frame->getPatcherComponent()->getWidth(), 245);
    input.button(false);
    input.release(XK_Control_L);
    // Without the key, the patcher takes a resize.
    window->native->setBounds(place.withWidth(500));
    ASSERT_TRUE(pump_until([&] { return frame->getWidth() == 500; }));
    EXPECT_EQ(frame->getPatcherComponent()->getWidth(), 500 - d - 100);
    EXPECT_EQ(frame->getDrawer()->getWidth(), 100);
}

} // namespace
