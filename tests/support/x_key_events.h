#pragma once
// Keys as the X server hands them to a window: key press and release
// events with the key's X code, the modifier state and a time of the
// test's choosing, sent to a toolkit window on the test's own display
// (private_display.h; it is DISPLAY while it lives) and handled by the
// toolkit's own X event handler before send() returns. The times let a
// test make what a held key makes: presses without releases between, or
// the release and press pairs of the server's own repeat, which share
// one time.

#include <juce_gui_basics/juce_gui_basics.h>

namespace qor::test {

class XKeyEvents {
public:
    XKeyEvents();
    ~XKeyEvents();
    XKeyEvents(const XKeyEvents &) = delete;
    XKeyEvents &operator=(const XKeyEvents &) = delete;

    bool ready() const { return x_ != nullptr; }
    // The X key code of a keysym (X11/keysym.h), 0 when no key makes it.
    int keycode(unsigned long keysym) const;

    // One event to the window of the component's peer; state holds X's
    // modifier masks (ShiftMask, ControlMask, Mod1Mask).
    void send(juce::Component &window, unsigned long keysym, bool down, unsigned long time,
              unsigned int state = 0);
    // A release and the next press at one time, as the server repeats a
    // held key.
    void repeat(juce::Component &window, unsigned long keysym, unsigned long time,
                unsigned int state = 0);

private:
    void post(juce::Component &window, unsigned long keysym, bool down, unsigned long time,
              unsigned int state);
    void deliver();

    void *x_ = nullptr;
};

} // namespace qor::test
