/*
** platform/x11/system_clipboard.cpp
** The system clipboard over X11. Text goes through JUCE's SystemClipboard;
** images and the change counter use a private Xlib connection: an unmapped
** window that asks the CLIPBOARD selection's owner for its "TARGETS" and
** "image/png" (whole, or in INCR chunks), and XFixes notices of every
** owner change, drained without blocking whenever the counter is asked.
*/
#include "platform/x11/system_clipboard.h"
#include "platform/system/juce_text.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <poll.h>

#include <chrono>
#include <cstdlib>

namespace qor::platform {

namespace {

// An owner that never answers must not hang the main thread.
constexpr int kReplyTimeoutMs = 500;

struct XClip {
    Display *display = nullptr;
    Window window = 0;
    Atom clipboard = 0, targets = 0, png = 0, incr = 0, property = 0;
    int fixes_event = 0;
    bool fixes = false;
    // The owner JUCE's window became when we last put text: it offers text
    // alone and cannot answer us while the main thread waits.
    Window own_owner = 0;
};

struct State {
    bool opened = false;
    XClip x;
    std::string local_text; // the clipboard when there is no display
    int64_t count = 1;
    int64_t reads = 0;
};

State &state() {
    static State s;
    return s;
}

int ignore_x_error(Display *, XErrorEvent *) { return 0; }

// Tests run side by side on one display, whose clipboard is one for all of
// them: they ask for a clipboard of the process's own, as without a display.
bool private_requested() {
    const char *v = std::getenv("QOR_PRIVATE_CLIPBOARD");
    return v && *v && *v != '0';
}

XClip *xclip() {
    State &s = state();
    if (private_requested())
        return nullptr;
    if (s.opened)
        return s.x.display ? &s.x : nullptr;
    s.opened = true;
    const char *name = std::getenv("DISPLAY");
    if (!name || !*name)
        return nullptr;
    XInitThreads();
    Display *d = XOpenDisplay(name);
    if (!d)
        return nullptr;
    XSetErrorHandler(ignore_x_error);
    XClip &x = s.x;
    x.display = d;
    const Window root = DefaultRootWindow(d);
    XSetWindowAttributes swa{};
    swa.event_mask = PropertyChangeMask;
    x.window = XCreateWindow(d, root, 0, 0, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent,
                             CWEventMask, &swa);
    x.clipboard = XInternAtom(d, "CLIPBOARD", False);
    x.targets = XInternAtom(d, "TARGETS", False);
    x.png = XInternAtom(d, "image/png", False);
    x.incr = XInternAtom(d, "INCR", False);
    x.property = XInternAtom(d, "QOR_CLIPBOARD", False);
    int error_base = 0;
    if (XFixesQueryExtension(d, &x.fixes_event, &error_base)) {
        XFixesSelectSelectionInput(d, root, x.clipboard,
                                   XFixesSetSelectionOwnerNotifyMask |
                                       XFixesSelectionWindowDestroyNotifyMask |
                                       XFixesSelectionClientCloseNotifyMask);
        x.fixes = true;
    }
    XSync(d, False);
    return &x;
}

// An owner-change notice: counted, and it ends our own ownership unless
// it names our owner (X ids are reused once a client is gone, so an id
// we owned may name another program's window later).
bool note_owner_change(XClip &x, const XEvent &e) {
    if (!x.fixes || e.type != x.fixes_event + XFixesSelectionNotify)
        return false;
    const auto &notice = reinterpret_cast<const XFixesSelectionNotifyEvent &>(e);
    if (notice.subtype != XFixesSetSelectionOwnerNotify || notice.owner != x.own_owner)
        x.own_owner = 0;
    return true;
}

// Drains the queued events; true when one told of an owner change.
bool drain_owner_changes(XClip &x) {
    bool changed = false;
    while (XEventsQueued(x.display, QueuedAfterReading) > 0) {
        XEvent e;
        XNextEvent(x.display, &e);
        changed |= note_owner_change(x, e);
    }
    return changed;
}

// The next event of the type for our window; a late answer to an earlier
// request (another target) is passed over.
bool wait_event(XClip &x, int type, Atom target, XEvent *out,
                std::chrono::steady_clock::time_point until) {
    for (;;) {
        while (XPending(x.display)) {
            XNextEvent(x.display, out);
            if (out->type == type && out->xany.window == x.window &&
                (type != SelectionNotify || out->xselection.target == target))
                return true;
            if (note_owner_change(x, *out))
                ++state().count;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              until - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0)
            return false;
        pollfd p{ConnectionNumber(x.display), POLLIN, 0};
        poll(&p, 1, static_cast<int>(left));
    }
}

// The whole property, 8-bit items; empty on failure.
bool read_property(XClip &x, std::vector<uint8_t> &out, Atom *type) {
    long offset = 0;
    for (;;) {
        Atom actual = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        if (XGetWindowProperty(x.display, x.window, x.property, offset, 65536, False,
                               AnyPropertyType, &actual, &format, &count, &after,
                               &data) != Success)
            return false;
        *type = actual;
        const size_t bytes = format == 32 ? count * sizeof(long) : count * size_t(format / 8);
        if (data) {
            out.insert(out.end(), data, data + bytes);
            XFree(data);
        }
        if (!after)
            return true;
        offset += long(bytes / 4);
    }
}

// Asks the owner to convert the selection to the target; the answer's
// bytes, following INCR transfers.
bool convert(XClip &x, Atom target, std::vector<uint8_t> &out, Atom *type) {
    XDeleteProperty(x.display, x.window, x.property);
    XConvertSelection(x.display, x.clipboard, target, x.property, x.window, CurrentTime);
    XFlush(x.display);
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReplyTimeoutMs);
    XEvent e;
    if (!wait_event(x, SelectionNotify, target, &e, until) || e.xselection.property == None)
        return false;
    if (!read_property(x, out, type))
        return false;
    if (*type != x.incr) {
        XDeleteProperty(x.display, x.window, x.property);
        return true;
    }
    // INCR: each deletion asks for the next chunk; an empty one ends it.
    out.clear();
    XDeleteProperty(x.display, x.window, x.property);
    XFlush(x.display);
    for (;;) {
        until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReplyTimeoutMs);
        do {
            if (!wait_event(x, PropertyNotify, target, &e, until))
                return false;
        } while (e.xproperty.atom != x.property || e.xproperty.state != PropertyNewValue);
        std::vector<uint8_t> chunk;
        if (!read_property(x, chunk, type))
            return false;
        XDeleteProperty(x.display, x.window, x.property);
        XFlush(x.display);
        if (chunk.empty())
            return true;
        out.insert(out.end(), chunk.begin(), chunk.end());
    }
}

// The selection's owner, when it may offer more than our own text.
bool foreign_owner(XClip &x) {
    const Window owner = XGetSelectionOwner(x.display, x.clipboard);
    return owner != None && owner != x.own_owner && owner != x.window;
}

bool offers_png(XClip &x) {
    if (drain_owner_changes(x))
        ++state().count;
    if (!foreign_owner(x))
        return false;
    std::vector<uint8_t> bytes;
    Atom type = None;
    if (!convert(x, x.targets, bytes, &type) || type != XA_ATOM)
        return false;
    const size_t n = bytes.size() / sizeof(long);
    const auto *atoms = reinterpret_cast<const long *>(bytes.data());
    for (size_t i = 0; i < n; ++i)
        if (Atom(atoms[i]) == x.png)
            return true;
    return false;
}

} // namespace

std::string clipboard_text() {
    State &s = state();
    ++s.reads;
    if (!xclip())
        return s.local_text;
    return juce::SystemClipboard::getTextFromClipboard().toStdString();
}

void clipboard_settext(const char *text, size_t length) {
    State &s = state();
    const std::string copy = text ? std::string(text, length) : std::string();
    if (XClip *x = xclip()) {
        juce::SystemClipboard::copyTextToClipboard(qor::juce_text(copy.data(), int(copy.size())));
        // JUCE's request is still in its connection's buffer: a read of
        // the owner there flushes it, and a round trip here makes sure the
        // owner-change notice has come in before it is drained.
        (void)juce::SystemClipboard::getTextFromClipboard();
        XSync(x->display, False);
        drain_owner_changes(*x);
        x->own_owner = XGetSelectionOwner(x->display, x->clipboard);
    } else {
        s.local_text = copy;
    }
    ++s.count;
}

bool clipboard_hasimage() {
    XClip *x = xclip();
    return x && offers_png(*x);
}

std::vector<uint8_t> clipboard_png() {
    XClip *x = xclip();
    if (!x || !offers_png(*x))
        return {};
    ++state().reads;
    std::vector<uint8_t> bytes;
    Atom type = None;
    if (!convert(*x, x->png, bytes, &type))
        return {};
    return bytes;
}

int64_t clipboard_changecount() {
    State &s = state();
    if (XClip *x = xclip(); x && drain_owner_changes(*x))
        ++s.count;
    return s.count;
}

int64_t clipboard_reads() { return state().reads; }

} // namespace qor::platform
