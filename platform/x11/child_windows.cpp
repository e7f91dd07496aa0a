/*
** platform/x11/child_windows.cpp
** Parent windows over Xlib. A transient window is one the window manager
** stacks above its owner; an embedded window is a child in the window
** tree, which the server moves with its parent by itself.
*/
#include "platform/x11/child_windows.h"
#include "platform/x11/x_connection.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace qor::platform {

namespace {

// _NET_WM_STATE for a mapped window goes through the root window;
// for an unmapped one the property is read when it maps.
void keep_above(Display *d, Window w) {
    const Atom state = XInternAtom(d, "_NET_WM_STATE", False);
    const Atom above = XInternAtom(d, "_NET_WM_STATE_ABOVE", False);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(d, w, &attributes) && attributes.map_state != IsUnmapped) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = state;
        e.xclient.format = 32;
        e.xclient.data.l[0] = 1; // add
        e.xclient.data.l[1] = static_cast<long>(above);
        e.xclient.data.l[3] = 1;
        XSendEvent(d, DefaultRootWindow(d), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &e);
    }
    XChangeProperty(d, w, state, XA_ATOM, 32, PropModeAppend,
                    reinterpret_cast<const unsigned char *>(&above), 1);
}

// The shared connection ignores the errors of a window gone meanwhile.
template <typename Fn> void with_display(Fn fn) {
    with_x_connection([&](void *display) {
        Display *d = static_cast<Display *>(display);
        fn(d);
        XSync(d, False);
    });
}

} // namespace

void set_transient_parent(unsigned long child, unsigned long parent) {
    if (!child || !parent)
        return;
    with_display([&](Display *d) {
        XSetTransientForHint(d, child, parent);
        keep_above(d, child);
    });
}

void clear_transient_parent(unsigned long child) {
    if (child)
        with_display([&](Display *d) { XDeleteProperty(d, child, XA_WM_TRANSIENT_FOR); });
}

unsigned long parent_window(unsigned long window) {
    unsigned long found = 0;
    if (!window)
        return 0;
    with_display([&](Display *d) {
        Window owner = 0;
        if (XGetTransientForHint(d, window, &owner) && owner) {
            found = owner;
            return;
        }
        Window root = 0, up = 0, *children = nullptr;
        unsigned int n = 0;
        if (!XQueryTree(d, window, &root, &up, &children, &n))
            return;
        if (children)
            XFree(children);
        found = up != root ? up : 0;
    });
    return found;
}

void activate_window(unsigned long window) {
    if (!window)
        return;
    with_display([&](Display *d) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = 1; // an application's request
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &e);
    XRaiseWindow(d, window);
    XSetInputFocus(d, window, RevertToParent, CurrentTime);
    });
}

} // namespace qor::platform
