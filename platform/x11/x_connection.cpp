/*
** platform/x11/x_connection.cpp
** The private Xlib connection and its lock. An open that failed is not
** tried again until another display is named, so a process without a
** display pays for the attempt once.
*/
#include "platform/x11/x_connection.h"

#include <X11/Xlib.h>

#include <atomic>
#include <cstdio>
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

/* Each kind of error (its code and request) is told once: a window that
   went away between two requests is common and harmless, and a program
   that says so at every repaint says nothing. */
constexpr int kKindsTold = 64;
std::atomic<unsigned> g_told[kKindsTold];

void tell_once(const XErrorEvent &e) {
    const unsigned kind = 1u + e.error_code + (unsigned(e.request_code) << 8) +
                          (unsigned(e.minor_code) << 16);
    for (std::atomic<unsigned> &slot : g_told) {
        unsigned seen = 0;
        if (slot.compare_exchange_strong(seen, kind))
            break; // a kind not told before
        if (seen == kind)
            return;
    }
    // Only numbers: the handler must not speak to the server.
    std::fprintf(stderr, "qor: X error %d on request %d.%d ignored\n", e.error_code,
                 e.request_code, e.minor_code);
}

/* Xlib's default handler ends the process at any error. Errors on our own
   connection are ignored; others go to the handler installed before ours
   when there was one, else are told once and ignored too. */
int on_x_error(Display *d, XErrorEvent *e) {
    if (d == connection().display.load())
        return 0;
    if (XErrorHandler previous = g_previous_handler.load())
        return previous(d, e);
    if (e)
        tell_once(*e);
    return 0;
}

/* Setting no handler puts Xlib's default back and setting ours then hands
   that default back: so the default is told apart from a handler someone
   installed, and never called. */
void install_error_handler() {
    static std::once_flag once;
    std::call_once(once, [] {
        XErrorHandler before = XSetErrorHandler(nullptr);
        XErrorHandler xlib_default = XSetErrorHandler(on_x_error);
        g_previous_handler = before == xlib_default ? nullptr : before;
    });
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
