/*
** platform/child_windows.cpp
** Parent windows over Xlib. A transient window is one the window manager
** stacks above its owner; an embedded window is a child in the window
** tree, which the server moves with its parent by itself.
*/
#include "platform/child_windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace qor::platform {

namespace {

/* The window can be gone by the time we ask; the default handler would
   end the process for that. */
int ignore_x_error(Display *, XErrorEvent *) { return 0; }

// One connection for one request, errors ignored meanwhile.
class Connection {
public:
    Connection() : d_(XOpenDisplay(nullptr)) {
        if (d_)
            previous_ = XSetErrorHandler(ignore_x_error);
    }
    ~Connection() {
        if (!d_)
            return;
        XSync(d_, False);
        XSetErrorHandler(previous_);
        XCloseDisplay(d_);
    }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;
    Display *get() const { return d_; }

private:
    Display *d_;
    XErrorHandler previous_ = nullptr;
};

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

} // namespace

void set_transient_parent(unsigned long child, unsigned long parent) {
    Connection c;
    if (!c.get() || !child || !parent)
        return;
    XSetTransientForHint(c.get(), child, parent);
    keep_above(c.get(), child);
}

void clear_transient_parent(unsigned long child) {
    Connection c;
    if (!c.get() || !child)
        return;
    XDeleteProperty(c.get(), child, XA_WM_TRANSIENT_FOR);
}

unsigned long parent_window(unsigned long window) {
    Connection c;
    if (!c.get() || !window)
        return 0;
    Window owner = 0;
    if (XGetTransientForHint(c.get(), window, &owner) && owner)
        return owner;
    Window root = 0, up = 0, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(c.get(), window, &root, &up, &children, &n))
        return 0;
    if (children)
        XFree(children);
    return up != root ? up : 0;
}

void activate_window(unsigned long window) {
    Connection c;
    if (!c.get() || !window)
        return;
    Display *d = c.get();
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
}

} // namespace qor::platform
