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

// The frame is asked of the manager before the window is mapped, so the
// window itself lands on its place, not one frame lower, and holds it.
TEST_F(WindowUnderWindowManager, TheManagerLeavesANewWindowOnItsCascadePlace) {
    TestWindow first, second;
    shown_in_frame(first);
    shown_in_frame(second);
    for (TestWindow *w : {&first, &second}) {
        const int slot = w == &first ? 0 : 1;
        EXPECT_EQ(w->native->getBounds(), w->cascade(slot)) << slot;
        EXPECT_EQ(w->native->getCascadeSlot(), slot) << "not moved, so still held";
    }
}

// Where the window's own pixels are on the screen, as the server has them.
juce::Point<int> on_screen(const TestWindow &w) {
    juce::Point<int> at;
    qor::platform::with_x_connection([&](void *display) {
        auto *d = static_cast<Display *>(display);
        Window child = 0;
        int x = 0, y = 0;
        XTranslateCoordinates(d, w.xid(), DefaultRootWindow(d), 0, 0, &x, &y, &child);
        at = {x, y};
    });
    return at;
}

// Shown the first time, a window lies inside the work area with its frame:
// a place inside is kept to the pixel, one whose frame would leave the area
// is moved in by as much as it would leave it.
TEST_F(WindowUnderWindowManager, AWindowLandsWhereItIsPutWithItsFrameInsideTheWorkArea) {
    TestWindow probe;
    const std::vector<long> e = shown_in_frame(probe);
    ASSERT_EQ(e.size(), 4u);
    const int left = int(e[0]), right = int(e[1]), top = int(e[2]);
    const juce::Rectangle<int> area = QorTopLevelWindow::workAreaFor({});
    const struct {
        const char *where;
        juce::Point<int> put, shown;
    } cases[] = {
        {"inside", {200, 150}, {200, 150}},
        {"at the corner", area.getPosition(), area.getPosition() + juce::Point<int>(left, top)},
        {"past the right edge", {area.getRight() - 100, 150}, {area.getRight() - right - 400, 150}},
    };
    for (const auto &c : cases) {
        TestWindow w;
        w.native->setBounds({c.put.x, c.put.y, 400, 300});
        shown_in_frame(w);
        EXPECT_TRUE(pump_until([&] { return on_screen(w) == c.shown; }, 5000))
            << c.where << ": " << on_screen(w).toString() << " for " << c.shown.toString();
        EXPECT_EQ(w.native->getPosition(), c.shown) << c.where;
    }
}

// A place read from a shown window (as a saved rectangle is) and given to
// the next window brings that one to the same pixels, start after start.
TEST_F(WindowUnderWindowManager, ASavedPlaceComesBackToThePixel) {
    juce::Rectangle<int> saved(300, 200, 500, 400);
    for (int start = 0; start < 3; ++start) {
        TestWindow w;
        w.native->setBounds(saved);
        shown_in_frame(w);
        EXPECT_TRUE(pump_until([&] { return on_screen(w) == saved.getPosition(); }, 5000))
            << start << ": " << on_screen(w).toString();
        EXPECT_EQ(w.native->getBounds(), saved) << start;
        saved = w.native->getBounds();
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
