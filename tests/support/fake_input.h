#pragma once
// Keys and buttons pressed on an X server through XTest, as a user would,
// so that tests read the session's key state as the program does. Use it
// on a private display (private_display.h): on the shared test display a
// held key would reach other test binaries. Everything pressed is let go
// when the object ends. Include it after Google Test: Xlib defines None.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <sys/types.h>

#include <string>
#include <vector>

namespace qor::test {

class FakeInput {
public:
    explicit FakeInput(const std::string &display) : d_(XOpenDisplay(display.c_str())) {
        int event = 0, error = 0, major = 0, minor = 0;
        if (d_ && !XTestQueryExtension(d_, &event, &error, &major, &minor)) {
            XCloseDisplay(d_);
            d_ = nullptr;
        }
    }
    ~FakeInput() {
        if (!d_)
            return;
        for (KeyCode code : held_)
            XTestFakeKeyEvent(d_, code, False, CurrentTime);
        XTestFakeButtonEvent(d_, 1, False, CurrentTime);
        XTestFakeButtonEvent(d_, 3, False, CurrentTime);
        for (Window w : windows_)
            XDestroyWindow(d_, w);
        XSync(d_, False);
        XCloseDisplay(d_);
    }
    FakeInput(const FakeInput &) = delete;
    FakeInput &operator=(const FakeInput &) = delete;

    bool ready() const { return d_ != nullptr; }
    Display *display() const { return d_; }

    // 0 when no key of the keyboard makes the keysym.
    KeyCode keycode(unsigned long keysym) const { return XKeysymToKeycode(d_, keysym); }

    // The server has taken the event when these return.
    void press(unsigned long keysym) { key(keysym, true); }
    void release(unsigned long keysym) { key(keysym, false); }
    // The pointer moved to a point of the screen, as a hand moves it.
    void move(int x, int y) {
        XTestFakeMotionEvent(d_, -1, x, y, CurrentTime);
        XSync(d_, False);
    }
    // Button 1 is the left, 3 the right.
    void button(bool down, unsigned int which = 1) {
        XTestFakeButtonEvent(d_, which, down ? True : False, CurrentTime);
        XSync(d_, False);
    }

    // A mapped top-level window whose _NET_WM_PID names the process.
    Window window_of(pid_t pid) {
        Window w = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 40, 40, 0, 0, 0);
        const unsigned long id = static_cast<unsigned long>(pid);
        XChangeProperty(d_, w, XInternAtom(d_, "_NET_WM_PID", False), XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char *>(&id), 1);
        XMapWindow(d_, w);
        XSync(d_, False);
        windows_.push_back(w);
        return w;
    }
    void focus(Window w) {
        XSetInputFocus(d_, w, RevertToPointerRoot, CurrentTime);
        XSync(d_, False);
    }

private:
    void key(unsigned long keysym, bool down) {
        const KeyCode code = keycode(keysym);
        if (!code)
            return;
        XTestFakeKeyEvent(d_, code, down ? True : False, CurrentTime);
        XSync(d_, False);
        if (down)
            held_.push_back(code);
    }

    Display *d_;
    std::vector<KeyCode> held_;
    std::vector<Window> windows_;
};

} // namespace qor::test
