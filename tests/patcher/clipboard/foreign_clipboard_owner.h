/*
** tests/patcher/clipboard/foreign_clipboard_owner.h
** Another X client that owns the CLIPBOARD selection while it lives, as a
** picture viewer or a text editor would: it answers "TARGETS" and serves
** PNG bytes as "image/png" and text as "UTF8_STRING" from its own thread.
** Include it last: Xlib's macros (None, Bool, Status) clash with others.
*/
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace qor::test {

// Takes the selection in the constructor and then hands the connection to one worker thread, which
// polls it and passes each SelectionRequest to a handler that writes the data into the requestor's
// property and sends a SelectionNotify. The constructor makes its Xlib calls before the thread
// starts and the destructor joins the thread before making its own, so one thread at a time uses
// the connection and no lock is needed. Without a display nothing is started, and owns() answers
// false.
class ForeignClipboardOwner {
public:
    ForeignClipboardOwner(std::vector<uint8_t> png, std::string text)
        : png_(std::move(png)), text_(std::move(text)) {
        const char *name = std::getenv("DISPLAY");
        d_ = name && *name ? XOpenDisplay(name) : nullptr;
        if (!d_)
            return;
        // Never mapped: the window exists to hold the selection and to be the address for
        // requests.
        w_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 1, 1, 0, 0, 0);
        clipboard_ = XInternAtom(d_, "CLIPBOARD", False);
        targets_ = XInternAtom(d_, "TARGETS", False);
        png_atom_ = XInternAtom(d_, "image/png", False);
        utf8_ = XInternAtom(d_, "UTF8_STRING", False);
        XSetSelectionOwner(d_, clipboard_, w_, CurrentTime);
        // Waits until the server has handled the ownership request, so a client that asks right
        // after construction already finds this owner.
        XSync(d_, False);
        thread_ = std::thread([this] { serve(); });
    }
    ~ForeignClipboardOwner() {
        if (!d_)
            return;
        stop_ = true;
        thread_.join();
        XDestroyWindow(d_, w_);
        XCloseDisplay(d_);
    }
    ForeignClipboardOwner(const ForeignClipboardOwner &) = delete;
    ForeignClipboardOwner &operator=(const ForeignClipboardOwner &) = delete;

    bool owns() const { return d_ != nullptr; }

private:
    void answer(const XSelectionRequestEvent &r) {
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.display = r.display;
        reply.requestor = r.requestor;
        reply.selection = r.selection;
        reply.target = r.target;
        reply.time = r.time;
        reply.property = r.property;
        if (r.target == targets_) {
            // Format 32 data goes to Xlib as an array of long, even where long has 64 bits. The
            // PNG atom stands last so that a count of 2 leaves it out.
            long atoms[3] = {long(targets_), long(utf8_), long(png_atom_)};
            const int count = png_.empty() ? 2 : 3;
            XChangeProperty(d_, r.requestor, r.property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char *>(atoms), count);
        } else if (r.target == png_atom_ && !png_.empty()) {
            XChangeProperty(d_, r.requestor, r.property, png_atom_, 8, PropModeReplace,
                            png_.data(), int(png_.size()));
        } else if (r.target == utf8_ || r.target == XA_STRING) {
            XChangeProperty(d_, r.requestor, r.property, utf8_, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char *>(text_.data()),
                            int(text_.size()));
        } else {
            // A property of None is how the protocol tells the requestor that the conversion was
            // refused.
            reply.property = None;
        }
        XSendEvent(d_, r.requestor, False, 0, reinterpret_cast<XEvent *>(&reply));
        XFlush(d_);
    }

    void serve() {
        while (!stop_) {
            // Empties Xlib's own queue before polling, since poll() sees only the socket and not
            // events already read from it.
            while (XPending(d_)) {
                XEvent e;
                XNextEvent(d_, &e);
                if (e.type == SelectionRequest)
                    answer(e.xselectionrequest);
            }
            pollfd p{ConnectionNumber(d_), POLLIN, 0};
            // The 10 ms limit bounds how long the thread sleeps before it sees stop_, and so how
            // long the destructor waits in join().
            poll(&p, 1, 10);
        }
    }

    std::vector<uint8_t> png_;
    std::string text_;
    Display *d_ = nullptr;
    Window w_ = 0;
    Atom clipboard_ = 0, targets_ = 0, png_atom_ = 0, utf8_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace qor::test
