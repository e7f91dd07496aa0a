#pragma once
// What the document window tests share: an owner class that answers what
// the window asks (its content and frame, the background colour, the
// rebuild and activation messages) and records what it hears, one window
// with its window object and owner, a patcher frame under a toolbar, and
// reading the window's properties from the X server.
//
// GoogleTest comes first in a test that includes this: the X headers
// define None.
// The UI library's own X headers: the window system is restarted on a
// private display (PrivateWindowSystem).
#ifndef JUCE_GUI_BASICS_INCLUDE_XHEADERS
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#endif
#include "platform/x11/x_connection.h"
#include "windows/wind/jwind.h"
#include "windows/wind/patcher_window_frame.h"
#include "windows/wind/qor_top_level_window.h"

#include "support/class_helpers.h"
#include "support/window_grab.h"
#include "support/window_settle.h"

#include "qor/attr.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/registry.h"
#include "qor/symbol.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace qor::test::window {

using qor::test::M;

// A canvas under a 30-unit toolbar: the frame a patcher window shows.
struct ToolbarFrame : juce::Component, PatcherWindowFrame {
    static constexpr int toolbar = 30;
    juce::Rectangle<int> getPatcherComponentBoundsForWindowBounds(juce::Rectangle<int> r) override {
        return r.withTrimmedTop(toolbar);
    }
    juce::Rectangle<int> getBoundsForPatcherComponentBounds(juce::Rectangle<int> r) override {
        return r.withTop(r.getY() - toolbar);
    }
};

// What the window asks of its owner and command target.
struct t_owner {
    object ob;
    symbol *title;
    qlong dirty;
    double bgcolor[4];
    qlong bgcount;
    juce::Component *content;
    juce::Component *frame;
    std::vector<std::string> *heard;
    double rect[4];
    qlong rectcount;
};

inline qorclass *s_owner_class = nullptr;

inline void *owner_new(symbol *, qlong, atom *) {
    auto *x = static_cast<t_owner *>(object_alloc(s_owner_class));
    x->title = gensym("");
    x->heard = new std::vector<std::string>;
    return x;
}
inline void owner_free(t_owner *x) { delete x->heard; }
inline void owner_getcomponent(t_owner *x, juce::Component **out) { *out = x->content; }
inline void owner_getframecomponent(t_owner *x, juce::Component **out) { *out = x->frame; }
inline void owner_recreate_invis(t_owner *x) { x->heard->push_back("recreate_invis"); }
inline void owner_recreate_vis(t_owner *x) { x->heard->push_back("recreate_vis"); }
inline void owner_activate(t_owner *x, qlong value) {
    x->heard->push_back("activate " + std::to_string(value));
}
inline void owner_processactive(t_owner *x, qlong active) {
    x->heard->push_back("processactive " + std::to_string(active));
}
// As a client of another owner: the notifications it sends.
inline void owner_notify(t_owner *x, symbol *, symbol *message, void *, void *) {
    x->heard->push_back("notify " + std::string(message->name));
}

// Owners told to close, in the order told; the test's window stays the
// test's to free.
inline std::vector<object *> g_closed_owners;
inline void owner_close(t_owner *x) { g_closed_owners.push_back(&x->ob); }

inline void make_owner_class() {
    if (s_owner_class)
        return;
    qorclass *c = class_new("tw_window_owner", M(owner_new), M(owner_free), sizeof(t_owner),
                            nullptr, ATOM_GIMME, 0);
    class_addmethod(c, M(owner_getcomponent), "getcomponent", ATOM_CANT, 0);
    class_addmethod(c, M(owner_getframecomponent), "getframecomponent", ATOM_CANT, 0);
    class_addmethod(c, M(owner_recreate_invis), "recreate_invis", 0);
    class_addmethod(c, M(owner_recreate_vis), "recreate_vis", 0);
    class_addmethod(c, M(owner_activate), "activate", ATOM_CANT, 0);
    class_addmethod(c, M(owner_notify), "notify", ATOM_CANT, 0);
    class_addmethod(c, M(owner_processactive), "processactive", ATOM_CANT, 0);
    class_addmethod(c, M(owner_close), "close", 0);
    class_addattr(c, attr_offset_new(gensym("title"), gensym("symbol"), 0, nullptr, nullptr,
                                     offsetof(t_owner, title)));
    class_addattr(c, attr_offset_new(gensym("dirty"), gensym("long"), 0, nullptr, nullptr,
                                     offsetof(t_owner, dirty)));
    class_addattr(c, attr_offset_array_new(gensym("rect"), gensym("float64"), 4, 0, nullptr,
                                           nullptr, offsetof(t_owner, rectcount),
                                           offsetof(t_owner, rect)));
    class_addattr(c, attr_offset_array_new(gensym("bgcolor"), gensym("float64"), 4, 0, nullptr,
                                           nullptr, offsetof(t_owner, bgcount),
                                           offsetof(t_owner, bgcolor)));
    class_register(gensym("nobox"), c);
    s_owner_class = c;
}

// A content that paints nothing, so that the window's own background
// shows, and takes the keyboard focus, as a canvas does.
struct ClearContent : juce::Component {
    ClearContent() { setWantsKeyboardFocus(true); }
};

// One window with its window object and owner; the window object's
// command target is the owner.
struct TestWindow {
    t_owner *owner = nullptr;
    t_jwind *record = nullptr;
    std::unique_ptr<QorTopLevelWindow> native;
    ClearContent content;

    explicit TestWindow(juce::Component *frame = nullptr) {
        owner = static_cast<t_owner *>(object_new(gensym("nobox"), gensym("tw_window_owner")));
        owner->content = frame ? frame : &content;
        owner->frame = frame;
        record = jwind_new(&owner->ob);
        native = std::make_unique<QorTopLevelWindow>(&record->w_ob, &owner->ob);
        record->w_window = native.get(); // so that the record passes notices on
    }
    ~TestWindow() {
        record->w_window = nullptr;
        native.reset();
        object_free(record);
        object_free(owner);
    }
    juce::Rectangle<int> cascade(int slot) const {
        const auto work = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
        return {work.getX() + 25 * slot + 25, work.getY() + 25 * slot + 47, 800, 600};
    }
    int style() const { return native->getPeer()->getStyleFlags(); }
    unsigned long xid() const {
        return static_cast<unsigned long>(
            reinterpret_cast<uintptr_t>(native->getPeer()->getNativeHandle()));
    }
};

// The atoms of an atom-list property of a window, as the server holds them.
inline std::vector<std::string> atom_property(unsigned long window, const char *property) {
    std::vector<std::string> names;
    Display *d = XOpenDisplay(nullptr);
    if (!d)
        return names;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(d, window, XInternAtom(d, property, False), 0, 64, False, XA_ATOM, &type,
                           &format, &count, &after, &data) == Success &&
        data) {
        for (unsigned long i = 0; i < count; i++) {
            char *name = XGetAtomName(d, reinterpret_cast<Atom *>(data)[i]);
            names.emplace_back(name ? name : "");
            XFree(name);
        }
        XFree(data);
    }
    XCloseDisplay(d);
    return names;
}

inline bool contains(const std::vector<std::string> &v, const std::string &s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

// What the owner heard of one kind ("recreate", "activate").
inline std::vector<std::string> heard(const TestWindow &w, const std::string &kind) {
    std::vector<std::string> out;
    for (const auto &s : *w.owner->heard)
        if (s.rfind(kind, 0) == 0)
            out.push_back(s);
    return out;
}

inline int ignore_x_error(Display *, XErrorEvent *) { return 0; }

// Gives the window the keyboard focus, as a window manager does when it
// activates a window (a window not yet mapped cannot take it).
inline void give_focus(const TestWindow &w) {
    Display *d = XOpenDisplay(nullptr);
    if (!d)
        return;
    XErrorHandler previous = XSetErrorHandler(ignore_x_error);
    XSetInputFocus(d, w.xid(), RevertToParent, CurrentTime);
    XSync(d, False);
    XSetErrorHandler(previous);
    XCloseDisplay(d);
}

// Tests before these ones started the UI library on the shared test
// display, where another binary's window may cover ours. With no window
// of ours left, the library's connection is closed so that it opens the
// private display of the grab, and closed again before that display
// goes, so that later tests find the shared one.
struct PrivateWindowSystem {
    PrivateWindowSystem() {
        close_connection();
        grab = std::make_unique<qor::test::WindowGrab>();
        juce::XWindowSystem *system = juce::XWindowSystem::getInstance();
        const_cast<juce::Displays &>(juce::Desktop::getInstance().getDisplays()).refresh();
        // Our own connection asks the server about the library's windows:
        // it must be on the display the library is on, wherever an earlier
        // suite first opened it.
        if (::Display *d = system->getDisplay())
            qor::platform::x_connection_use_display(DisplayString(d));
    }
    ~PrivateWindowSystem() {
        close_connection();
        qor::platform::x_connection_use_display(""); // $DISPLAY, once given back
        grab.reset();
        if (juce::MessageManager::getInstanceWithoutCreating())
            const_cast<juce::Displays &>(juce::Desktop::getInstance().getDisplays()).refresh();
    }
    static void close_connection() {
        if (juce::XWindowSystem::getInstanceWithoutCreating() &&
            juce::Desktop::getInstance().getNumComponents() == 0)
            juce::XWindowSystem::deleteInstance();
    }
    std::unique_ptr<qor::test::WindowGrab> grab;
};

using qor::test::pump_until;

} // namespace qor::test::window
