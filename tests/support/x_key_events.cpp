/*
 * Makes key events on an X connection separate from the toolkit's and has the toolkit handle them
 * before returning. An event is addressed to the native window of a component's peer, queued, then
 * pushed through by a sync, after which the message loop runs and the paintings are settled.
 * Without a connection, or for a component without a peer, no event is sent.
 */
#include "support/x_key_events.h"

#include "support/window_settle.h"

#include <X11/Xlib.h>

namespace qor::test {

namespace {

Display *display_of(void *x) { return static_cast<Display *>(x); }

} // namespace

XKeyEvents::XKeyEvents() : x_(XOpenDisplay(nullptr)) {}

XKeyEvents::~XKeyEvents() {
    if (x_)
        XCloseDisplay(display_of(x_));
}

int XKeyEvents::keycode(unsigned long keysym) const {
    return x_ ? XKeysymToKeycode(display_of(x_), keysym) : 0;
}

void XKeyEvents::post(juce::Component &window, unsigned long keysym, bool down, unsigned long time,
                      unsigned int state) {
    juce::ComponentPeer *peer = window.getPeer();
    if (!x_ || !peer)
        return;
    Display *d = display_of(x_);
    XEvent e{};
    e.xkey.type = down ? KeyPress : KeyRelease;
    e.xkey.display = d;
    e.xkey.window = ::Window(reinterpret_cast<uintptr_t>(peer->getNativeHandle()));
    e.xkey.root = DefaultRootWindow(d);
    e.xkey.subwindow = 0;
    e.xkey.time = time;
    e.xkey.x = e.xkey.y = e.xkey.x_root = e.xkey.y_root = 1;
    e.xkey.state = state;
    e.xkey.keycode = unsigned(keycode(keysym));
    e.xkey.same_screen = True;
    XSendEvent(d, e.xkey.window, True, down ? KeyPressMask : KeyReleaseMask, &e);
}

// The server writes the events to the toolkit's connection before it
// answers our sync, so the toolkit's loop finds them waiting.
void XKeyEvents::deliver() {
    XSync(display_of(x_), False);
    // The cap ends the loop even if handling messages keeps producing new ones.
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue(true); i++) {
    }
    settle_windows();
}

void XKeyEvents::send(juce::Component &window, unsigned long keysym, bool down, unsigned long time,
                      unsigned int state) {
    post(window, keysym, down, time, state);
    if (x_)
        deliver();
}

void XKeyEvents::repeat(juce::Component &window, unsigned long keysym, unsigned long time,
                        unsigned int state) {
    // Both events are queued before the one delivery, so the press already stands behind the
    // release when the toolkit handles the release.
    post(window, keysym, false, time, state);
    post(window, keysym, true, time, state);
    if (x_)
        deliver();
}

} // namespace qor::test
