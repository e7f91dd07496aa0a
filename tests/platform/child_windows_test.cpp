// Windows kept with a parent, on a display of the test's own: a window
// tied to an owner names it as its transient parent and asks to stay
// above, untied it names none; an embedded window's parent is the window
// it sits in, a top-level one has none; activating gives the focus.
// Google Test before Xlib, whose macros (None, Bool) break its names.
#include <gtest/gtest.h>

#include "platform/x11/child_windows.h"
#include "platform/x11/x_connection.h"
#include "support/private_display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <vector>

namespace {

using namespace qor::platform;

class ChildWindows : public ::testing::Test {
protected:
    void SetUp() override {
        if (!display.started())
            GTEST_SKIP() << display.failure();
        x_connection_use_display(display.name());
        d = XOpenDisplay(display.name().c_str());
        ASSERT_NE(d, nullptr);
        owner = XCreateSimpleWindow(d, DefaultRootWindow(d), 10, 10, 300, 200, 0, 0, 0);
        child = XCreateSimpleWindow(d, DefaultRootWindow(d), 40, 40, 100, 80, 0, 0, 0);
        embedded = XCreateSimpleWindow(d, owner, 5, 5, 50, 40, 0, 0, 0);
        for (Window w : {owner, child, embedded})
            XMapWindow(d, w);
        XSync(d, False);
    }
    void TearDown() override {
        if (d) {
            XDestroyWindow(d, child);
            XDestroyWindow(d, owner);
            XCloseDisplay(d);
        }
        x_connection_use_display("");
    }
    Window transient_for(Window w) {
        Window t = 0;
        XSync(d, False);
        return XGetTransientForHint(d, w, &t) ? t : 0;
    }
    std::vector<Atom> states(Window w) {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        std::vector<Atom> out;
        if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_STATE", False), 0, 16, False, XA_ATOM,
                               &type, &format, &count, &after, &data) == Success &&
            data)
            out.assign(reinterpret_cast<Atom *>(data), reinterpret_cast<Atom *>(data) + count);
        if (data)
            XFree(data);
        return out;
    }

    qor::test::PrivateDisplay display;
    Display *d = nullptr;
    Window owner = 0, child = 0, embedded = 0;
};

TEST_F(ChildWindows, ATiedWindowNamesItsOwnerUntilUntied) {
    EXPECT_EQ(parent_window(child), 0ul) << "a top-level window has no parent";
    set_transient_parent(child, owner);
    EXPECT_EQ(transient_for(child), owner);
    const auto s = states(child);
    EXPECT_NE(std::find(s.begin(), s.end(), XInternAtom(d, "_NET_WM_STATE_ABOVE", False)), s.end());
    EXPECT_EQ(parent_window(child), owner);
    clear_transient_parent(child);
    EXPECT_EQ(transient_for(child), 0ul);
    EXPECT_EQ(parent_window(child), 0ul);
    // Nothing happens for no window at all.
    set_transient_parent(0, owner);
    clear_transient_parent(0);
    EXPECT_EQ(parent_window(0), 0ul);
}

TEST_F(ChildWindows, AnEmbeddedWindowsParentTakesTheFocus) {
    EXPECT_EQ(parent_window(embedded), owner);
    activate_window(owner);
    XSync(d, False);
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(d, &focus, &revert);
    EXPECT_EQ(focus, owner);
}

} // namespace
