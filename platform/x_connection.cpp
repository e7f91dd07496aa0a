/*
** platform/x_connection.cpp
** The private Xlib connection and its lock. An open that failed is not
** tried again until another display is named, so a process without a
** display pays for the attempt once.
*/
#include "platform/x_connection.h"

#include <X11/Xlib.h>

#include <atomic>
#include <mutex>

namespace qor::platform {

namespace {

struct Connection {
    std::mutex lock;
    std::atomic<Display *> display{nullptr};
    bool tried = false;
    std::string name; // empty: $DISPLAY
};

Connection &connection() {
    static Connection c;
    return c;
}

std::atomic<XErrorHandler> g_previous_handler{nullptr};

/* Xlib's default handler would end the process for an error; those on our
   connection are ignored, others go to whoever handled them before. */
int on_x_error(Display *d, XErrorEvent *e) {
    if (d == connection().display.load())
        return 0;
    XErrorHandler previous = g_previous_handler.load();
    return previous ? previous(d, e) : 0;
}

void install_error_handler() {
    static std::once_flag once;
    std::call_once(once, [] { g_previous_handler = XSetErrorHandler(on_x_error); });
}

Display *open_locked(Connection &c) {
    if (c.display || c.tried)
        return c.display;
    c.tried = true;
    Display *d = XOpenDisplay(c.name.empty() ? nullptr : c.name.c_str());
    if (d) {
        c.display = d;
        install_error_handler();
    }
    return d;
}

} // namespace

bool with_x_connection(const std::function<void(void *display)> &fn) {
    Connection &c = connection();
    std::lock_guard<std::mutex> hold(c.lock);
    Display *d = open_locked(c);
    if (!d)
        return false;
    fn(d);
    return true;
}

void x_connection_use_display(const std::string &name) {
    Connection &c = connection();
    std::lock_guard<std::mutex> hold(c.lock);
    if (Display *d = c.display.exchange(nullptr))
        XCloseDisplay(d);
    c.tried = false;
    c.name = name;
}

} // namespace qor::platform
