/*
** platform/x11/window_activation.cpp
** Window activation over Xlib: the top-level windows (and, under a
** reparenting window manager, their frames' children) are searched for
** _NET_WM_PID, and the first match is raised and named in a
** _NET_ACTIVE_WINDOW request to the root window, as a pager would.
*/
#include "platform/x11/window_activation.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace qor::platform {

namespace {

/* A window can vanish between listing and asking; the default handler
   would end the process for that. */
int ignore_x_error(Display *, XErrorEvent *) { return 0; }

Window find_window(Display *d, Window parent, Atom pid_atom, pid_t pid, int depth) {
    Window root = 0, up = 0, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(d, parent, &root, &up, &children, &n))
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < n && !found; ++i)
        if (window_has_pid(d, children[i], pid_atom, pid))
            found = children[i];
    for (unsigned int i = 0; i < n && !found && depth > 0; ++i)
        found = find_window(d, children[i], pid_atom, pid, depth - 1);
    if (children)
        XFree(children);
    return found;
}

void request_activation(Display *d, Window w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = 2; // the request comes from a pager, not the window's own program
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &e);
    XMapRaised(d, w);
}

} // namespace

bool window_has_pid(void *display, unsigned long w, unsigned long pid_atom, pid_t pid) {
    Display *d = static_cast<Display *>(display);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    bool match = false;
    if (XGetWindowProperty(d, w, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                           &after, &data) == Success &&
        data && format == 32 && count == 1)
        match = static_cast<pid_t>(*reinterpret_cast<unsigned long *>(data)) == pid;
    if (data)
        XFree(data);
    return match;
}

int activate_process_window(pid_t pid) {
    if (pid <= 0)
        return -1;
    Display *d = XOpenDisplay(nullptr);
    if (!d)
        return -1;
    XErrorHandler previous = XSetErrorHandler(ignore_x_error);
    Window found = 0;
    Atom pid_atom = XInternAtom(d, "_NET_WM_PID", True);
    if (pid_atom != None)
        found = find_window(d, DefaultRootWindow(d), pid_atom, pid, 1);
    if (found)
        request_activation(d, found);
    XSync(d, False);
    XSetErrorHandler(previous);
    XCloseDisplay(d);
    return found ? 0 : -1;
}

} // namespace qor::platform
