// The document window under a real window manager (openbox on an X server
// of its own, started by tests/windows/window_manager.sh): the frame the
// manager draws is measured and kept off the screens' edges, a resize is
// limited on the canvas inside that frame, and the manager's maximising
// and full screen reach the owner's clients. Skipped in any other run:
// the shared test display has no window manager.
// GoogleTest comes first: the X headers define None.
#include <gtest/gtest.h>

#include "tests/windows/window_manager_suite.h"

#include "runtime/startup/startup_internal.h"
#include "support/boot.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace qor::test::window;

class WindowUnderWindowManager : public WindowManagerSuite {
protected:
    void SetUp() override {
        if (!ui)
            GTEST_SKIP() << "runs under its own window manager (windows.window_manager)";
    }
    // Shown, with the frame the window manager drew around it measured.
    static std::vector<long> shown_in_frame(TestWindow &w) {
        w.native->makeVisible();
        std::vector<long> extents;
        const bool framed = pump_until([&] {
            extents = frame_extents(w.xid());
            const auto measured = w.native->getPeer()->getFrameSizeIfPresent();
            return extents.size() == 4 && extents[2] > 0 && measured &&
                   measured->getTop() == extents[2];
        });
        EXPECT_TRUE(framed) << "the window manager framed the window and the toolkit read it";
        return extents;
    }
};

TEST_F(WindowUnderWindowManager, TheManagerLeavesANewWindowOnItsCascadePlace) {
    TestWindow first, second;
    shown_in_frame(first);
    shown_in_frame(second);
    // The manager honours the place either for the window itself or, when
    // it takes the position as its frame's (it may, depending on when the
    // position reaches it), for the frame around it: then it has moved the
    // window by the frame, which gives the place up like any move.
    for (TestWindow *w : {&first, &second}) {
        const int slot = w == &first ? 0 : 1;
        const juce::Rectangle<int> place = w->cascade(slot);
        const auto frame = w->native->getPeer()->getFrameSizeIfPresent();
        ASSERT_TRUE(bool(frame));
        const juce::Rectangle<int> in_frame =
            place.translated(frame->getLeft(), frame->getTop());
        const juce::Rectangle<int> now = w->native->getBounds();
        EXPECT_TRUE(now == place || now == in_frame) << slot << ": " << now.toString();
        if (now == place) {
            EXPECT_EQ(w->native->getCascadeSlot(), slot) << "not moved, so still held";
        }
    }
}

TEST_F(WindowUnderWindowManager, AWindowAboveTheScreensComesBackWithItsWholeTitleBar) {
    TestWindow w;
    const std::vector<long> extents = shown_in_frame(w);
    ASSERT_EQ(extents.size(), 4u);
    const auto area = juce::Desktop::getInstance().getDisplays().getTotalBounds(true);
    w.native->setTopLeftPosition(200, area.getY() + 2);
    ASSERT_TRUE(pump_until([&] { return w.native->getY() == area.getY() + 2; }));
    w.native->moveIfOffDisplay();
    const int expected = area.getY() + static_cast<int>(extents[2]);
    EXPECT_TRUE(pump_until([&] { return w.native->getY() == expected; }))
        << w.native->getY() << " for " << expected;
    EXPECT_EQ(w.native->getX(), 200);
}

TEST_F(WindowUnderWindowManager, APatcherWindowsResizeAllowsForTheWindowManagersFrame) {
    ToolbarFrame frame;
    TestWindow w(&frame);
    const std::vector<long> e = shown_in_frame(w);
    ASSERT_EQ(e.size(), 4u);
    const int left = int(e[0]), right = int(e[1]), top = int(e[2]), bottom = int(e[3]);
    // Outer bounds below the minimum, dragged at the bottom-right: the
    // canvas inside frame and toolbar becomes 50 x 50, the top-left stays.
    juce::Rectangle<int> bounds(100, 100, 20, 20);
    w.native->getPatcherConstrainer().checkBounds(bounds, {100, 100, 400, 300}, {}, false, false,
                                                  true, true);
    EXPECT_EQ(bounds, juce::Rectangle<int>(100, 100, 50 + left + right,
                                           50 + ToolbarFrame::toolbar + top + bottom));
}

TEST_F(WindowUnderWindowManager, MaximisedBothWaysAndFullScreenAreToldToTheOwnersClients) {
    TestWindow w;
    TestWindow listener;
    ASSERT_EQ(object_attach_byptr_register(listener.owner, w.owner, gensym("nobox")), QERR_NONE);
    shown_in_frame(w);
    auto told = [&](const char *what) {
        return pump_until([&] { return contains(heard(listener, "notify"), what); });
    };

    w.native->getPeer()->setFullScreen(true); // the toolkit's maximise
    EXPECT_TRUE(told("notify fullscreen_entered"));
    EXPECT_TRUE(w.native->isFullScreen());
    w.native->getPeer()->setFullScreen(false);
    EXPECT_TRUE(told("notify fullscreen_exited"));
    EXPECT_TRUE(pump_until([&] { return !w.native->isFullScreen(); }));

    listener.owner->heard->clear();
    w.native->setReallyFullScreen(true);
    EXPECT_TRUE(told("notify fullscreen_entered"));
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
    EXPECT_TRUE(pump_until([&] { return w.native->getBounds() == screen; }))
        << w.native->getBounds().toString() << " on " << screen.toString();
    w.native->setReallyFullScreen(false);
    EXPECT_TRUE(told("notify fullscreen_exited"));
    object_detach_byptr(listener.owner, w.owner);
}

} // namespace
