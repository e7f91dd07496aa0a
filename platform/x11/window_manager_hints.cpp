/*
** platform/x11/window_manager_hints.cpp
** Window-manager hints over a private Xlib connection: properties are kept
** by the server, so a connection of our own sets them on the toolkit's
** window as well as the toolkit's would, without reaching into it.
*/
#include "platform/x11/window_manager_hints.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <vector>

namespace qor::platform {

namespace {

/* The window may go between the toolkit's word and ours; the default
   handler would end the process for that. */
int ignore_x_error(Display *, XErrorEvent *) { return 0; }

std::vector<Atom> window_states(Display *d, Window w, Atom state) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    std::vector<Atom> states;
    if (XGetWindowProperty(d, w, state, 0, 64, False, XA_ATOM, &type, &format, &count, &after,
                           &data) == Success &&
        data && format == 32 && type == XA_ATOM) {
        const auto *atoms = reinterpret_cast<const Atom *>(data);
        states.assign(atoms, atoms + count);
    }
    if (data)
        XFree(data);
    return states;
}

void set_atoms(Display *d, Window w, Atom property, const std::vector<Atom> &atoms) {
    XChangeProperty(d, w, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(atoms.data()),
                    static_cast<int>(atoms.size()));
}

void apply_floating(Display *d, Window w, bool floating) {
    const Atom type = XInternAtom(d, "_NET_WM_WINDOW_TYPE", False);
    const Atom kind = XInternAtom(
        d, floating ? "_NET_WM_WINDOW_TYPE_UTILITY" : "_NET_WM_WINDOW_TYPE_NORMAL", False);
    set_atoms(d, w, type, {kind});
    const Atom state = XInternAtom(d, "_NET_WM_STATE", False);
    const Atom above = XInternAtom(d, "_NET_WM_STATE_ABOVE", False);
    std::vector<Atom> states = window_states(d, w, state);
    states.erase(std::remove(states.begin(), states.end(), above), states.end());
    if (floating)
        states.push_back(above);
    set_atoms(d, w, state, states);
}

void send_fullscreen(Display *d, Window w, bool fullscreen) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "_NET_WM_STATE", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = fullscreen ? 1 : 0; // add or remove
    e.xclient.data.l[1] = static_cast<long>(XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False));
    e.xclient.data.l[3] = 1; // asked by the application itself
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &e);
}

template <typename Fn> int with_display(unsigned long window, Fn fn) {
    if (!window)
        return -1;
    Display *d = XOpenDisplay(nullptr);
    if (!d)
        return -1;
    XErrorHandler previous = XSetErrorHandler(ignore_x_error);
    fn(d, static_cast<Window>(window));
    XSync(d, False);
    XSetErrorHandler(previous);
    XCloseDisplay(d);
    return 0;
}

} // namespace

int set_window_floating(unsigned long window, bool floating) {
    return with_display(window, [floating](Display *d, Window w) { apply_floating(d, w, floating); });
}

int request_window_fullscreen(unsigned long window, bool fullscreen) {
    return with_display(window,
                        [fullscreen](Display *d, Window w) { send_fullscreen(d, w, fullscreen); });
}

} // namespace qor::platform
