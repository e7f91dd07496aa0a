// A window made transparent to the pointer on a display of the test's own:
// its input shape empties, a click injected through XTest over it reaches
// the window beneath, and made opaque again it takes the whole window; given
// a list of rectangles, only they take clicks.
// Google Test before Xlib, whose macros (None, Bool) break its names.
#include <gtest/gtest.h>

#include "platform/x11/window_hit_test.h"
#include "platform/x11/x_connection.h"
#include "support/fake_input.h"
#include "support/private_display.h"

#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

#include <chrono>
#include <cstdint>
#include <thread>

namespace {

using namespace qor::platform;

class WindowHitTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!display.started())
            GTEST_SKIP() << display.failure();
        x_connection_use_display(display.name());
        ASSERT_TRUE(input.ready());
        d = XOpenDisplay(display.name().c_str());
        ASSERT_NE(d, nullptr);
        below = make(20, 20, 300, 200);
        above = make(60, 60, 120, 80);
    }
    void TearDown() override {
        if (d) {
            XDestroyWindow(d, above);
            XDestroyWindow(d, below);
            XCloseDisplay(d);
        }
        x_connection_use_display("");
    }
    Window make(int x, int y, unsigned w, unsigned h) {
        XSetWindowAttributes a{};
        a.override_redirect = True; // placed where asked, no manager between
        a.event_mask = ButtonPressMask | ExposureMask;
        Window win = XCreateWindow(d, DefaultRootWindow(d), x, y, w, h, 0, CopyFromParent,
                                   InputOutput, CopyFromParent, CWOverrideRedirect | CWEventMask,
                                   &a);
        XMapRaised(d, win);
        XSync(d, False);
        return win;
    }
    static void *handle(Window w) { return reinterpret_cast<void *>(uintptr_t(w)); }
    // Which of the two windows the press at the root point reached.
    Window clicked(int x, int y) {
        XSync(d, False);
        input.move(x, y);
        input.button(true);
        input.button(false);
        for (int tries = 0; tries < 100; tries++) {
            XSync(d, False);
            XEvent e;
            while (XCheckMaskEvent(d, ButtonPressMask, &e))
                return e.xbutton.window;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return 0;
    }
    int input_rectangles(Window w, XRectangle *first) {
        int count = 0, ordering = 0;
        XRectangle *r = XShapeGetRectangles(d, w, ShapeInput, &count, &ordering);
        if (r && count > 0 && first)
            *first = r[0];
        if (r)
            XFree(r);
        return count;
    }

    qor::test::PrivateDisplay display;
    qor::test::FakeInput input{display.name()};
    Display *d = nullptr;
    Window below = 0, above = 0;
};

TEST_F(WindowHitTest, ATransparentWindowLetsClicksThroughUntilMadeOpaqueAgain) {
    EXPECT_EQ(clicked(100, 100), above);
    ASSERT_TRUE(window_set_transparent_to_hit_test(handle(above), true));
    EXPECT_EQ(input_rectangles(above, nullptr), 0);
    EXPECT_EQ(clicked(100, 100), below);
    ASSERT_TRUE(window_set_transparent_to_hit_test(handle(above), false));
    XRectangle whole{};
    ASSERT_EQ(input_rectangles(above, &whole), 1);
    EXPECT_EQ(whole.x, 0);
    EXPECT_EQ(whole.y, 0);
    EXPECT_EQ(whole.width, 120);
    EXPECT_EQ(whole.height, 80);
    EXPECT_EQ(clicked(100, 100), above);
    EXPECT_FALSE(window_set_transparent_to_hit_test(nullptr, true));
}

TEST_F(WindowHitTest, OnlyTheListedRectanglesTakeClicks) {
    // The window sits at (60, 60), 120 x 80: its left half takes clicks.
    ASSERT_TRUE(window_set_input_rectangles(handle(above), {{0, 0, 60, 80}, {10, 10, 0, 5}}));
    XRectangle first{};
    ASSERT_EQ(input_rectangles(above, &first), 1) << "the empty rectangle adds nothing";
    EXPECT_EQ(first.width, 60);
    EXPECT_EQ(first.height, 80);
    EXPECT_EQ(clicked(80, 100), above);
    EXPECT_EQ(clicked(150, 100), below);
    ASSERT_TRUE(window_set_input_rectangles(handle(above), {}));
    EXPECT_EQ(clicked(80, 100), below) << "no rectangles: every click goes through";
    EXPECT_FALSE(window_set_input_rectangles(nullptr, {{0, 0, 1, 1}}));
}

} // namespace
