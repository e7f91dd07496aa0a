/*
** platform/x11/cursor_visibility.cpp
** Counted pointer hiding through XFixes. The server counts a client's
** hides itself; we keep the count too, so that a stray show cannot
** undo a hide that another caller still needs, and so that it holds
** without a display.
*/
#include "platform/x11/cursor_visibility.h"

#include "platform/x11/x_connection.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <mutex>

namespace qor::platform {

namespace {

std::mutex g_lock;
int g_hidden = 0;

void tell_server(bool hide) {
    with_x_connection([hide](void *display) {
        Display *d = static_cast<Display *>(display);
        int event = 0, error = 0;
        if (!XFixesQueryExtension(d, &event, &error))
            return;
        if (hide)
            XFixesHideCursor(d, DefaultRootWindow(d));
        else
            XFixesShowCursor(d, DefaultRootWindow(d));
        XFlush(d);
    });
}

} // namespace

int cursor_hide() {
    std::lock_guard<std::mutex> hold(g_lock);
    tell_server(true);
    return ++g_hidden;
}

int cursor_show() {
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_hidden == 0)
        return 0;
    tell_server(false);
    return --g_hidden;
}

int cursor_hidden_count() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_hidden;
}

} // namespace qor::platform
