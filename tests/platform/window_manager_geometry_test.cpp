// What the window manager says about where windows go, on a display of the
// test's own: the work area of the current desktop, none without one; a
// window's frame read from it, asked of a manager that offers to tell it
// before mapping (a stand-in manager on a thread answers as one does), and
// not known without a manager or with one that never answers.
// Google Test before Xlib, whose macros (None, Bool) break its names.
#include <gtest/gtest.h>

#include "platform/x11/window_manager_geometry.h"
#include "platform/x11/x_connection.h"
#include "support/private_display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using namespace qor::platform;

// Xlib takes format 32 data as an array of long, even where a long has 64 bits, hence the vector's
// type. The change may sit in the connection's buffer, so a caller must sync or flush before
// another connection can rely on seeing it.
void set_longs(Display *d, Window w, const char *name, Atom type, std::vector<long> values) {
    XChangeProperty(d, w, XInternAtom(d, name, False), type, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(values.data()),
                    static_cast<int>(values.size()));
}

// A window manager as far as these properties go: it names itself on the
// root window and on a window of its own, lists what it supports and,
// when it answers, sets the frame a window asks for on request.
class StandInManager {
public:
    // Everything is published and synced before the thread starts, so a test finds the manager as
    // soon as this returns. From then on only the thread uses the connection, until the destructor
    // has joined it.
    StandInManager(const std::string &display, bool answers) : answers_(answers) {
        d_ = XOpenDisplay(display.c_str());
        if (!d_)
            return;
        const Window root = DefaultRootWindow(d_);
        check_ = XCreateSimpleWindow(d_, root, 0, 0, 1, 1, 0, 0, 0);
        // The root names the check window and that window names itself. By the window manager
        // convention, a client compares the two to tell a live manager from a leftover property.
        set_longs(d_, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, {long(check_)});
        set_longs(d_, check_, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, {long(check_)});
        set_longs(d_, root, "_NET_SUPPORTED", XA_ATOM,
                  {long(XInternAtom(d_, "_NET_WORKAREA", False)),
                   long(XInternAtom(d_, "_NET_REQUEST_FRAME_EXTENTS", False))});
        XSelectInput(d_, root, SubstructureRedirectMask);
        XSync(d_, False);
        serving_ = std::thread([this] { serve(); });
    }
    ~StandInManager() {
        // Without a connection the thread was never started, and joining it would throw.
        if (!d_)
            return;
        stop_ = true;
        // Must come before the calls below, which use the thread's connection.
        serving_.join();
        const Window root = DefaultRootWindow(d_);
        for (const char *name : {"_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED"})
            XDeleteProperty(d_, root, XInternAtom(d_, name, False));
        XDestroyWindow(d_, check_);
        XCloseDisplay(d_);
    }
    bool running() const { return d_ != nullptr; }
    int requests() const { return requests_; }

private:
    void serve() {
        const Atom request = XInternAtom(d_, "_NET_REQUEST_FRAME_EXTENTS", False);
        while (!stop_) {
            // XPending does not block as XNextEvent would on an empty queue, so the loop gets back
            // to checking `stop_`.
            while (XPending(d_)) {
                XEvent e;
                XNextEvent(d_, &e);
                if (e.type != ClientMessage || e.xclient.message_type != request)
                    continue;
                // Counted before the answer goes out, so a test that has seen the frame also sees
                // the request counted.
                ++requests_;
                if (answers_) {
                    // Set on the window the message names, in the order left, right, top, bottom.
                    set_longs(d_, e.xclient.window, "_NET_FRAME_EXTENTS", XA_CARDINAL,
                              {3, 4, 22, 5});
                    XFlush(d_);
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    Display *d_ = nullptr;
    Window check_ = 0;
    bool answers_;
    std::thread serving_;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
};

class WindowManagerGeometry : public ::testing::Test {
protected:
    void SetUp() override {
        if (!display.started())
            GTEST_SKIP() << display.failure();
        x_connection_use_display(display.name());
        d = XOpenDisplay(display.name().c_str());
        ASSERT_NE(d, nullptr);
        // Never mapped, as the frame has to be known before the window is shown.
        window = XCreateSimpleWindow(d, DefaultRootWindow(d), 10, 10, 300, 200, 0, 0, 0);
        XSync(d, False);
    }
    // Also runs after a skipped or failed SetUp, when `d` may still be null.
    void TearDown() override {
        if (d) {
            XDestroyWindow(d, window);
            // Root window properties outlive the connection that set them, so they are removed by
            // hand.
            for (const char *name : {"_NET_WORKAREA", "_NET_CURRENT_DESKTOP"})
                XDeleteProperty(d, DefaultRootWindow(d), XInternAtom(d, name, False));
            XCloseDisplay(d);
        }
        x_connection_use_display("");
    }
    // An empty result means the frame is not known, which keeps it apart from a frame of four
    // zeros.
    std::vector<int> extents(int wait_ms) {
        int e[4] = {-1, -1, -1, -1};
        if (!window_frame_extents(window, e, wait_ms))
            return {};
        return {e[0], e[1], e[2], e[3]};
    }

    qor::test::PrivateDisplay display;
    Display *d = nullptr;
    Window window = 0;
};

TEST_F(WindowManagerGeometry, TheWorkAreaIsTheCurrentDesktopsOrNone) {
    ScreenArea area;
    EXPECT_FALSE(window_manager_work_area(area)) << "none published: the screen is the windows'";

    const Window root = DefaultRootWindow(d);
    // Four values per desktop, so these are the areas of desktops 0 and 1.
    set_longs(d, root, "_NET_WORKAREA", XA_CARDINAL, {0, 30, 1024, 700, 10, 40, 900, 600});
    XSync(d, False);
    ASSERT_TRUE(window_manager_work_area(area));
    EXPECT_EQ(std::vector<int>({area.x, area.y, area.width, area.height}),
              std::vector<int>({0, 30, 1024, 700}))
        << "no current desktop named: the first";
    set_longs(d, root, "_NET_CURRENT_DESKTOP", XA_CARDINAL, {1});
    XSync(d, False);
    ASSERT_TRUE(window_manager_work_area(area));
    EXPECT_EQ(std::vector<int>({area.x, area.y, area.width, area.height}),
              std::vector<int>({10, 40, 900, 600}));
    // Desktop 7 would need values 28 to 31, and only eight are set.
    set_longs(d, root, "_NET_CURRENT_DESKTOP", XA_CARDINAL, {7});
    XSync(d, False);
    ASSERT_TRUE(window_manager_work_area(area));
    EXPECT_EQ(area.y, 30) << "a desktop with no area of its own takes the first";
}

TEST_F(WindowManagerGeometry, AFrameIsReadAskedForOrNotKnown) {
    EXPECT_TRUE(extents(200).empty()) << "no manager: no frame";

    set_longs(d, window, "_NET_FRAME_EXTENTS", XA_CARDINAL, {1, 2, 20, 4});
    XSync(d, False);
    EXPECT_EQ(extents(0), std::vector<int>({1, 2, 20, 4})) << "one set is read as it is";
    // Left in place, it would be read and the manager below never asked.
    XDeleteProperty(d, window, XInternAtom(d, "_NET_FRAME_EXTENTS", False));
    XSync(d, False);

    {
        StandInManager manager(display.name(), true);
        ASSERT_TRUE(manager.running());
        EXPECT_TRUE(extents(0).empty()) << "not asked without time to wait";
        EXPECT_EQ(manager.requests(), 0);
        // The five seconds are a limit, not a delay: the thread looks for requests about every 2
        // ms.
        EXPECT_EQ(extents(5000), std::vector<int>({3, 4, 22, 5})) << "asked and answered";
        EXPECT_EQ(manager.requests(), 1);
        EXPECT_EQ(extents(5000), std::vector<int>({3, 4, 22, 5})) << "then read, not asked again";
        EXPECT_EQ(manager.requests(), 1);
    }
    // The first manager's answer stays on the window after that manager is gone, and would hide
    // the silent one.
    XDeleteProperty(d, window, XInternAtom(d, "_NET_FRAME_EXTENTS", False));
    XSync(d, False);
    {
        StandInManager silent(display.name(), false);
        ASSERT_TRUE(silent.running());
        EXPECT_TRUE(extents(100).empty()) << "a manager that never answers";
        // The call above may give up before the manager's thread has handled the message, so the
        // count gets up to about five seconds to arrive.
        for (int i = 0; i < 2500 && silent.requests() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_EQ(silent.requests(), 1) << "it was asked";
    }
}

} // namespace
