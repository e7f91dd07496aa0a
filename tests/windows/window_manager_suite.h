#pragma once
// What the window-manager suites share (they run under openbox on an X
// server of their own, started by tests/windows/window_manager.sh, and
// skip in any other run): the toolkit and the window classes made once
// for the suite, and the frame the manager draws around a window as it
// tells the clients.
// GoogleTest comes first: the X headers define None.
#include <gtest/gtest.h>

#include "tests/windows/wind/top_level_window_fixture.h"

#include "patcher/patchers/patcher_object.h"
#include "runtime/startup/startup_internal.h"
#include "support/toolkit_application.h"
#include "support/boot.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace qor::test::window {

// The frame around a window (_NET_FRAME_EXTENTS: left, right, top,
// bottom); empty until the manager has set it.
inline std::vector<long> frame_extents(unsigned long window) {
    std::vector<long> extents;
    Display *d = XOpenDisplay(nullptr);
    if (!d)
        return extents;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(d, window, XInternAtom(d, "_NET_FRAME_EXTENTS", False), 0, 4, False,
                           XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
        data && count == 4)
        extents.assign(reinterpret_cast<long *>(data), reinterpret_cast<long *>(data) + 4);
    if (data)
        XFree(data);
    XCloseDisplay(d);
    return extents;
}

class WindowManagerSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!std::getenv("QOR_WINDOW_MANAGER"))
            return;
        qor::test::boot();
        qor::application_object_init();
        jwind_initclass();
        jpatcher_initclass();
        make_owner_class();
        qor::test::act_as_application();
        ui = new juce::ScopedJuceInitialiser_GUI;
    }
    static void TearDownTestSuite() {
        delete ui;
        ui = nullptr;
        qor::test::stop_acting_as_application();
    }
    static inline juce::ScopedJuceInitialiser_GUI *ui = nullptr;
};

} // namespace qor::test::window
