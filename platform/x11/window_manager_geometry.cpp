/*
** platform/x11/window_manager_geometry.cpp
** The work area and the frame extents, read from the properties the
** window manager keeps on the root window and on each framed window. A
** manager that supports it sets a window's extents on request before it
** maps the window; the answer is a property change, waited for on the
** private connection with a deadline.
*/
#include "platform/x11/window_manager_geometry.h"

#include "platform/x11/x_connection.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace qor::platform {

namespace {

// An atom the server does not know names no property yet: looked up
// without making it, so that a bare server gains no atoms from us.
Atom existing_atom(Display *d, const char *name) { return XInternAtom(d, name, True); }

std::vector<long> long_property(Display *d, Window w, const char *name, Atom type, long count) {
    std::vector<long> values;
    const Atom property = existing_atom(d, name);
    if (property == None)
        return values;
    Atom actual = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(d, w, property, 0, count, False, type, &actual, &format, &items, &after,
                           &data) == Success &&
        data && format == 32 && actual == type) {
        // Xlib hands 32-bit items as longs.
        const auto *longs = reinterpret_cast<const long *>(data);
        values.assign(longs, longs + items);
    }
    if (data)
        XFree(data);
    return values;
}

// The manager names a window of its own on the root, and names it again
// on that window; a name left behind by a manager that has gone does not.
bool manager_running(Display *d) {
    const Window root = DefaultRootWindow(d);
    const std::vector<long> check = long_property(d, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, 1);
    if (check.empty() || !check[0])
        return false;
    const std::vector<long> again =
        long_property(d, static_cast<Window>(check[0]), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, 1);
    return !again.empty() && again[0] == check[0];
}

bool manager_supports(Display *d, const char *name) {
    const Atom wanted = existing_atom(d, name);
    if (wanted == None || !manager_running(d))
        return false;
    const std::vector<long> supported =
        long_property(d, DefaultRootWindow(d), "_NET_SUPPORTED", XA_ATOM, 1024);
    return std::find(supported.begin(), supported.end(), static_cast<long>(wanted)) !=
           supported.end();
}

bool read_extents(Display *d, Window w, int extents[4]) {
    const std::vector<long> e = long_property(d, w, "_NET_FRAME_EXTENTS", XA_CARDINAL, 4);
    if (e.size() != 4)
        return false;
    for (size_t i = 0; i < 4; i++)
        extents[i] = static_cast<int>(std::clamp(e[i], 0L, 4096L));
    return true;
}

void request_extents(Display *d, Window w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "_NET_REQUEST_FRAME_EXTENTS", False);
    e.xclient.format = 32;
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &e);
}

// Until the property is set or the deadline passes; every property change
// of the window wakes the wait, the others are dropped.
bool await_extents(Display *d, Window w, int extents[4], int wait_ms) {
    using clock = std::chrono::steady_clock;
    const clock::time_point until = clock::now() + std::chrono::milliseconds(wait_ms);
    for (;;) {
        XEvent e;
        while (XCheckTypedWindowEvent(d, w, PropertyNotify, &e)) {
        }
        if (read_extents(d, w, extents))
            return true;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - clock::now()).count();
        if (left <= 0)
            return false;
        pollfd p{ConnectionNumber(d), POLLIN, 0};
        poll(&p, 1, static_cast<int>(left));
        XEventsQueued(d, QueuedAfterReading);
    }
}

} // namespace

bool window_manager_work_area(ScreenArea &area) {
    bool found = false;
    with_x_connection([&](void *display) {
        auto *d = static_cast<Display *>(display);
        const Window root = DefaultRootWindow(d);
        const std::vector<long> desktop =
            long_property(d, root, "_NET_CURRENT_DESKTOP", XA_CARDINAL, 1);
        long index = desktop.empty() ? 0 : std::max(desktop[0], 0L);
        const std::vector<long> areas =
            long_property(d, root, "_NET_WORKAREA", XA_CARDINAL, 4 * (index + 1));
        if (areas.size() < size_t(4 * (index + 1)))
            index = 0;
        if (areas.size() < 4)
            return;
        const long *a = areas.data() + 4 * index;
        if (a[2] <= 0 || a[3] <= 0)
            return;
        area = {int(a[0]), int(a[1]), int(a[2]), int(a[3])};
        found = true;
    });
    return found;
}

bool window_frame_extents(unsigned long window, int extents[4], int wait_ms) {
    if (!window || !extents)
        return false;
    bool known = false;
    with_x_connection([&](void *display) {
        auto *d = static_cast<Display *>(display);
        const auto w = static_cast<Window>(window);
        if (read_extents(d, w, extents)) {
            known = true;
            return;
        }
        if (wait_ms <= 0 || !manager_supports(d, "_NET_REQUEST_FRAME_EXTENTS"))
            return;
        // Our connection's own interest in the window: the toolkit's is
        // its connection's and stays as it was.
        XSelectInput(d, w, PropertyChangeMask);
        request_extents(d, w);
        XFlush(d);
        known = await_extents(d, w, extents, wait_ms);
        XSelectInput(d, w, NoEventMask);
        XFlush(d);
    });
    return known;
}

} // namespace qor::platform
