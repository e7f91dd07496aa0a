#pragma once
// A display without a window manager (the test display) lacks the
// protocol atoms the UI library gives its windows: it looks them up as
// they exist and fails on those that do not, so its first window ends the
// process with an X error. A test that shows a window makes them first,
// as a window manager would, on a connection kept open while the test
// runs: the server forgets its atoms when its last client leaves.

#include <dlfcn.h>

#include <cstdlib>

#include <initializer_list>

namespace qor::test {

class WindowManagerAtoms {
public:
    // The display the tests run under (DISPLAY); made() is false without one.
    explicit WindowManagerAtoms(const char *display = std::getenv("DISPLAY")) {
        if (!display || !*display)
            return;
        x11_ = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!x11_)
            return;
        auto open = reinterpret_cast<void *(*)(const char *)>(dlsym(x11_, "XOpenDisplay"));
        auto intern = reinterpret_cast<unsigned long (*)(void *, const char *, int)>(
            dlsym(x11_, "XInternAtom"));
        close_ = reinterpret_cast<int (*)(void *)>(dlsym(x11_, "XCloseDisplay"));
        display_ = open && intern && close_ ? open(display) : nullptr;
        if (display_)
            for (const char *name :
                 {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING",
                  "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE",
                  "_NET_WM_STATE_HIDDEN"})
                intern(display_, name, 0);
    }
    ~WindowManagerAtoms() {
        if (display_)
            close_(display_);
        if (x11_)
            dlclose(x11_);
    }
    WindowManagerAtoms(const WindowManagerAtoms &) = delete;
    WindowManagerAtoms &operator=(const WindowManagerAtoms &) = delete;
    bool made() const { return display_ != nullptr; }

private:
    void *x11_ = nullptr;
    void *display_ = nullptr;
    int (*close_)(void *) = nullptr;
};

} // namespace qor::test
