// The host device window: made only for a view, its rectangles from the
// host's device rectangles (a table), its messages' answers, its windows
// walked in the order made, and on a display of its own its holder window
// embedded into a plain X window standing for the host: a child of it,
// moved with it, made once however often it is shown, gone when hidden
// or freed, and keeping every key from the host.
// GoogleTest comes first: the X headers define None.
#include <gtest/gtest.h>
#include "tests/windows/auxiliary/auxiliary_window_fixture.h"

#include "windows/auxiliary/live_device_component.h"
#include "windows/auxiliary/livewind.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/geometry.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace qor::test::window;
using qor::test::M;

// What a host device window asks of its view, and what the view hears.
struct t_fakeview {
    // The object header has to come first, as pointers to this struct are passed to calls that
    // expect an object.
    object ob;
    double zoomfactor;
    double bgcolor[4];
    // The number of values held in the array above; the attribute finds both by their offsets in
    // the struct.
    qlong bgcount;
    double windowrect[4];
    qlong rectcount;
    // Borrowed from the Device that made this view, which also destroys it.
    juce::Component *content;
    // A pointer, because the object's memory comes from object_alloc and no C++ constructor runs
    // on it. The vector is made in the class's new method and deleted in its free method.
    std::vector<std::string> *heard;
};

qorclass *fakeview_class() {
    // The static makes the registration happen once per process, however many devices are made.
    static qorclass *c = [] {
        qorclass *k = class_new(
            "lw_test_view",
            M(+[](symbol *, qlong, atom *) -> void * {
                // The class is looked up by name, since this function captures nothing and the
                // static is not yet set while it is being defined. Registration below must
                // therefore come before the first object is made.
                qorclass *self = class_findbyname(gensym("nobox"), gensym("lw_test_view"));
                auto *x = static_cast<t_fakeview *>(object_alloc(self));
                x->heard = new std::vector<std::string>;
                x->zoomfactor = 1;
                return x;
            }),
            M(+[](t_fakeview *x) { delete x->heard; }), sizeof(t_fakeview), nullptr, ATOM_GIMME, 0);
        class_addmethod(k, M(+[](t_fakeview *x, juce::Component **out) {
                            if (out)
                                *out = x->content;
                        }),
                        "getcomponent", ATOM_CANT, 0);
        // The methods from here on only write down what they were told, in order, so a test can
        // look at the last entry.
        class_addmethod(k, M(+[](t_fakeview *x, qlong active) {
                            x->heard->push_back("activate " + std::to_string(active));
                        }),
                        "activate", ATOM_CANT, 0);
        class_addmethod(k, M(+[](t_fakeview *x, object *) {
                            x->heard->push_back("seteventcontextparam");
                        }),
                        "seteventcontextparam", ATOM_CANT, 0);
        class_addmethod(k, M(+[](t_fakeview *x) { x->heard->push_back("close"); }), "close", 0);
        class_addattr(k, attr_offset_new(gensym("zoomfactor"), gensym("float64"), 0, nullptr,
                                         nullptr, offsetof(t_fakeview, zoomfactor)));
        class_addattr(k, attr_offset_array_new(gensym("bgcolor"), gensym("float64"), 4, 0, nullptr,
                                               nullptr, offsetof(t_fakeview, bgcount),
                                               offsetof(t_fakeview, bgcolor)));
        class_addattr(k, attr_offset_array_new(gensym("windowrect"), gensym("float64"), 4, 0,
                                               nullptr, nullptr, offsetof(t_fakeview, rectcount),
                                               offsetof(t_fakeview, windowrect)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// A view and the window made for it, with a plain component as the content. The content is a
// member, so it is destroyed after the destructor's body has freed both objects that refer to it.
struct Device {
    t_fakeview *view = nullptr;
    t_livewind *window = nullptr;
    juce::Component content;

    explicit Device(std::vector<double> windowrect = {0, 0, 200, 100}) {
        fakeview_class();
        view = static_cast<t_fakeview *>(object_new(gensym("nobox"), gensym("lw_test_view")));
        // Set before the window is made, because the window takes its first bounds from this
        // rectangle.
        object_attr_setdouble_array(view, gensym("windowrect"), 4, windowrect.data());
        view->content = &content;
        atom a;
        atom_setobj(&a, view);
        window = static_cast<t_livewind *>(object_new_typed(gensym("nobox"), gensym("livewind"), 1, &a));
    }
    ~Device() {
        // The window goes before the view it was made for. A test that frees it early sets the
        // pointer to null.
        if (window)
            object_free(window);
        object_free(view);
    }
    void devicerects(std::vector<qlong> values) {
        // A full set is eight numbers: x, y, width and height of the whole device in the host,
        // then the same four for its visible part, measured from the device's corner.
        object_attr_setlong_array(window, gensym("devicerects"), qlong(values.size()), values.data());
    }
};

class HostDeviceWindow : public OnPrivateDisplay<> {
protected:
    void SetUp() override {
        OnPrivateDisplay::SetUp();
        // Runs before each test, after the display is set up, so the class's setup has to stand
        // being called repeatedly.
        livewind_initclass();
    }
};

TEST_F(HostDeviceWindow, IsMadeOnlyForAView) {
    // Three ways of not having a view: no argument, a number, and an object argument that is null.
    // Each must give null instead of a window without a view.
    atom args[2];
    EXPECT_EQ(object_new_typed(gensym("nobox"), gensym("livewind"), 0, args), nullptr);
    atom_setlong(args, 3);
    EXPECT_EQ(object_new_typed(gensym("nobox"), gensym("livewind"), 1, args), nullptr);
    atom_setobj(args, nullptr);
    EXPECT_EQ(object_new_typed(gensym("nobox"), gensym("livewind"), 1, args), nullptr);
}

TEST_F(HostDeviceWindow, ASavedRectangleAtTheOriginOnlySizes) {
    // The fractions are rounded to the nearest pixel, 10.4 to 10 and 200.6 to 201, and a position
    // with just one coordinate at 0 is kept.
    const struct {
        std::vector<double> rect;
        juce::Rectangle<int> bounds;
    } cases[] = {{{0, 0, 300, 200}, {0, 0, 300, 200}},
                 {{10.4, 0, 300, 200.6}, {10, 0, 300, 201}},
                 {{0, 7, 50, 40}, {0, 7, 50, 40}}};
    for (const auto &c : cases) {
        Device d(c.rect);
        ASSERT_NE(d.window, nullptr);
        EXPECT_EQ(d.window->w_component->getBounds(), c.bounds) << c.bounds.toString();
    }
}

TEST_F(HostDeviceWindow, DeviceRectanglesPlaceTheVisiblePartAndShiftTheContent) {
    Device d;
    d.view->zoomfactor = 1.5;
    // Only a visible component has the view's content as its child, and without that the content
    // would not be moved by the rectangles below.
    d.window->w_component->makeVisible(nullptr); // the content, with no host window
    ASSERT_EQ(d.content.getParentComponent(), d.window->w_component);
    // The component is the visible part and the content keeps the device's full size, shifted back
    // by the hidden amount. In the third case 10 + 30 = 40 and 20 + 40 = 60 place the component,
    // and the content sits at (-30, -40). The cases share one device, and the last one relies on
    // the one before it.
    const struct {
        std::vector<qlong> rects;
        juce::Rectangle<int> component, content;
    } cases[] = {
        {{0, 0, 400, 300, 0, 0, 400, 300}, {0, 0, 400, 300}, {0, 0, 400, 300}},
        {{10, 20, 400, 300, 0, 0, 120, 80}, {10, 20, 120, 80}, {0, 0, 400, 300}},
        {{10, 20, 400, 300, 30, 40, 120, 80}, {40, 60, 120, 80}, {-30, -40, 400, 300}},
        {{-5, 0, 100, 50, 5, 0, 95, 50}, {0, 0, 95, 50}, {-5, 0, 100, 50}},
        // Fewer than eight: the last whole set stands.
        {{1, 2, 3}, {0, 0, 95, 50}, {-5, 0, 100, 50}},
    };
    for (const auto &c : cases) {
        d.devicerects(c.rects);
        EXPECT_EQ(d.window->w_component->getBounds(), c.component) << c.component.toString();
        EXPECT_EQ(d.content.getBounds(), c.content) << c.content.toString();
    }
    EXPECT_EQ(d.window->w_scalefactor, 1.5) << "the view's zoom comes back as the scale";
    d.view->zoomfactor = 2;
    // The 1 written here does not last: the attribute only triggers the change, and the view's
    // zoom of 2 is what is stored.
    object_attr_setfloat(d.window, gensym("scalefactor"), 1);
    EXPECT_EQ(d.window->w_scalefactor, 2) << "a scale change reapplies the view's zoom";
    d.window->w_component->makeInvisible();
    EXPECT_EQ(d.content.getParentComponent(), nullptr);
}

TEST_F(HostDeviceWindow, MessagesAnswerLikeTheDocumentWindow) {
    Device d;
    qrect r{};
    // -1 means the message was carried out; a null rectangle is answered with 0.
    EXPECT_EQ(qlong(object_method(d.window, gensym("getrect"), &r)), -1);
    EXPECT_EQ(r.width, 200);
    EXPECT_EQ(qlong(object_method(d.window, gensym("getrect"), nullptr)), 0);
    // The edges are rounded, not the size: 5.4 goes to 5 and the right edge 75.9 to 76, which
    // makes the width 71.
    qrect to = {5.4, 6.6, 70.5, 80};
    EXPECT_EQ(qlong(object_method(d.window, gensym("setrect"), &to)), -1);
    EXPECT_EQ(d.window->w_component->getBounds(), juce::Rectangle<int>(5, 7, 71, 80));
    EXPECT_EQ(qlong(object_method(d.window, gensym("setrect"), nullptr)), 0);
    EXPECT_EQ(object_method(d.window, gensym("getassoc")), &d.view->ob);
    EXPECT_EQ(object_method(d.window, gensym("getwind")), d.window);
    EXPECT_EQ(object_attr_getobj(d.window, gensym("assoc")), &d.view->ob);
    // Closing is passed on to the view, and the window itself is still there for the next message.
    object_method(d.window, gensym("close"));
    EXPECT_EQ(d.view->heard->back(), "close");
    // Off the desktop there is no native window.
    EXPECT_EQ(object_method(d.window, gensym("getsyswind")), nullptr);
}

qlong collect(object *view, void *data, object *window) {
    auto *seen = static_cast<std::vector<object *> *>(data);
    seen->push_back(view);
    (void)window;
    // An answer other than 0 stops the walk and becomes the result of the whole call.
    return seen->size() == 2 ? 7 : 0;
}

TEST_F(HostDeviceWindow, IterateWalksTheWindowsInTheOrderMadeUntilAnAnswer) {
    // The walk starts from the first window made and stops at the second, so the third must not
    // turn up in the list.
    Device a, b, c;
    std::vector<object *> seen;
    const qlong answer = qlong(object_method(a.window, gensym("iterate"), M(collect), &seen));
    EXPECT_EQ(answer, 7);
    EXPECT_EQ(seen, (std::vector<object *>{&a.view->ob, &b.view->ob}));
}

// A plain X window standing for the host's, on the test's display.
struct HostWindow {
    // A connection of its own, as a host in another process would have. It is null when no display
    // can be opened, which the tests check before using the window.
    Display *d = XOpenDisplay(nullptr);
    Window w = 0;
    HostWindow() {
        if (!d)
            return;
        w = XCreateSimpleWindow(d, DefaultRootWindow(d), 100, 80, 600, 400, 0, 0, 0x202020);
        // Key events are asked for so that heard_a_key() can notice a key that reached the host.
        XSelectInput(d, w, KeyPressMask | KeyReleaseMask | SubstructureNotifyMask);
        XMapWindow(d, w);
        // The server must know the window before its number is used over another connection. False
        // keeps the queued events, which heard_a_key() reads later.
        XSync(d, False);
    }
    ~HostWindow() {
        if (!d)
            return;
        XDestroyWindow(d, w);
        XCloseDisplay(d);
    }
    // The window's number dressed as a pointer, because the attribute takes an object. It points
    // at nothing and must not be followed.
    object *handle() const { return reinterpret_cast<object *>(uintptr_t(w)); }
    std::vector<Window> children() const {
        XSync(d, False);
        Window root = 0, parent = 0, *kids = nullptr;
        unsigned int n = 0;
        std::vector<Window> out;
        if (XQueryTree(d, w, &root, &parent, &kids, &n))
            out.assign(kids, kids + n);
        // Xlib allocates the list and leaves it to the caller to free; without children it is
        // null.
        if (kids)
            XFree(kids);
        return out;
    }
    juce::Point<int> on_screen(Window child) const {
        int x = 0, y = 0;
        Window ignored = 0;
        // Turns the child's own corner into a position on the root window, so the result includes
        // where the host is.
        XTranslateCoordinates(d, child, DefaultRootWindow(d), 0, 0, &x, &y, &ignored);
        return {x, y};
    }
    bool heard_a_key() const {
        XSync(d, False);
        XEvent e;
        bool any = false;
        // Goes on after the first hit to empty the queue, so that a later call reports only keys
        // that came after this one. It does not wait for events.
        while (XCheckWindowEvent(d, w, KeyPressMask | KeyReleaseMask, &e))
            any = true;
        return any;
    }
};

Window native(juce::Component *c) {
    auto *peer = c ? c->getPeer() : nullptr;
    // Gives 0 for a null component or one that is not on the desktop.
    return peer ? Window(reinterpret_cast<uintptr_t>(peer->getNativeHandle())) : 0;
}

TEST_F(HostDeviceWindow, IsEmbeddedInTheHostWindowAndMovesWithIt) {
    HostWindow host;
    ASSERT_TRUE(host.d);
    Device d;
    // The handle has to be set before the window is shown, as showing is when the holder is put
    // into the host.
    object_attr_setobj(d.window, gensym("windowhandle"), host.handle());
    d.devicerects({20, 30, 300, 200, 0, 0, 300, 200});
    object_method(d.window, gensym("vis"));
    juce::Component *holder = d.window->w_component->getParentComponent();
    ASSERT_NE(holder, nullptr);
    ASSERT_TRUE(holder->isOnDesktop());
    EXPECT_EQ(host.children(), std::vector<Window>{native(holder)}) << "a child of the host";
    // The holder takes over the device's position in the host, so the component sits at the
    // holder's origin.
    EXPECT_EQ(d.window->w_component->getPosition(), juce::Point<int>(0, 0));
    EXPECT_EQ(holder->getBounds(), juce::Rectangle<int>(20, 30, 300, 200));
    // The host is at (100, 80) and the device at (20, 30) inside it, which makes (120, 110) on the
    // screen.
    EXPECT_EQ(host.on_screen(native(holder)), juce::Point<int>(120, 110));
    EXPECT_EQ(d.view->heard->back(), "seteventcontextparam");

    // The device is told nothing of this move. The X server carries child windows along with their
    // parent, so the holder ends at 300 + 20 and 250 + 30.
    XMoveWindow(host.d, host.w, 300, 250);
    XSync(host.d, False);
    EXPECT_EQ(host.on_screen(native(holder)), juce::Point<int>(320, 280)) << "moved with the host";

    // New device rectangles move the holder inside the host.
    d.devicerects({20, 30, 300, 200, 10, 10, 100, 50});
    EXPECT_EQ(holder->getBounds(), juce::Rectangle<int>(30, 40, 100, 50));
    EXPECT_EQ(d.content.getBounds(), juce::Rectangle<int>(-10, -10, 300, 200));

    // Shown again: the first showing is undone, one holder remains.
    object_method(d.window, gensym("vis"));
    // The parent is asked for again, because the holder fetched earlier belonged to the first
    // showing and may no longer be used.
    ASSERT_NE(d.window->w_component->getParentComponent(), nullptr);
    EXPECT_EQ(host.children().size(), 1u);
    EXPECT_EQ(d.content.getParentComponent(), d.window->w_component);

    object_method(d.window, gensym("invis"));
    EXPECT_EQ(d.window->w_component->getParentComponent(), nullptr) << "the holder went";
    EXPECT_TRUE(host.children().empty());
}

// Shown in the host with a content that takes keys; answers the holder.
juce::Component *shown_with_keys(const HostWindow &host, Device &d) {
    // Set before showing, so that the content can take the focus once it is in the holder.
    d.content.setWantsKeyboardFocus(true);
    object_attr_setobj(d.window, gensym("windowhandle"), host.handle());
    object_method(d.window, gensym("vis"));
    return d.window->w_component->getParentComponent();
}

TEST_F(HostDeviceWindow, KeysStayWithTheDevice) {
    HostWindow host;
    ASSERT_TRUE(host.d);
    Device d;
    juce::Component *holder = shown_with_keys(host, d);
    ASSERT_NE(holder, nullptr);
    // Its answer is dropped: the call only empties the queue, so that the check at the end sees
    // just the keys sent below.
    host.heard_a_key();
    // The peer must report each key as used, even though the plain content handles none of them.
    for (int key : {int('a'), juce::KeyPress::escapeKey, juce::KeyPress::returnKey, juce::KeyPress::tabKey})
        EXPECT_TRUE(holder->getPeer()->handleKeyPress(juce::KeyPress(key))) << key;
    EXPECT_TRUE(d.window->w_component->keyStateChanged(true));
    EXPECT_FALSE(host.heard_a_key());
    object_method(d.window, gensym("invis"));
}

TEST_F(HostDeviceWindow, TheFocusActivatesTheViewAndUnselectingGivesItBack) {
    HostWindow host;
    ASSERT_TRUE(host.d);
    Device d;
    juce::Component *holder = shown_with_keys(host, d);
    ASSERT_NE(holder, nullptr);
    pump_until([&] { return holder->isShowing(); });
    // X answers a focus request for a window that is not yet viewable with an error, and Xlib's
    // default handler would end the process.
    XErrorHandler previous = XSetErrorHandler(ignore_x_error); // not yet viewable: try on
    XSetInputFocus(host.d, native(holder), RevertToParent, CurrentTime);
    // Errors arrive later than the request. Waiting for the server here brings them in while the
    // tolerant handler is still in place.
    XSync(host.d, False);
    XSetErrorHandler(previous);
    pump_until([&] { return holder->getPeer()->isFocused(); });
    d.content.grabKeyboardFocus();
    // Whether the focus is granted depends on the display, so without it the test is skipped and
    // not failed.
    if (!d.content.hasKeyboardFocus(false))
        GTEST_SKIP() << "the display gave the device no focus";
    EXPECT_EQ(d.view->heard->back(), "activate -1");
    object_method(d.window, gensym("unselectdevice"));
    Window focus = 0;
    int revert = 0;
    XSync(host.d, False);
    XGetInputFocus(host.d, &focus, &revert);
    // Read back from the server over the host's own connection, so it is the real input focus that
    // must have returned and not just the toolkit's idea of it.
    EXPECT_EQ(focus, host.w) << "the host has the keys again";
    juce::Component::unfocusAllComponents();
    EXPECT_EQ(d.view->heard->back(), "activate 0");
    object_method(d.window, gensym("invis"));
}

TEST_F(HostDeviceWindow, FreedWhileShownLeavesNoHolderBehind) {
    HostWindow host;
    ASSERT_TRUE(host.d);
    // On the heap, so that its window can be freed on its own while the view and the content live
    // on.
    auto d = std::make_unique<Device>();
    object_attr_setobj(d->window, gensym("windowhandle"), host.handle());
    object_method(d->window, gensym("vis"));
    ASSERT_EQ(host.children().size(), 1u);
    const int before = juce::Desktop::getInstance().getNumComponents();
    object_free(d->window);
    // Keeps the Device's destructor from freeing the window a second time.
    d->window = nullptr;
    // Exactly one desktop component fewer, the holder; the empty list below shows that its X
    // window went as well.
    EXPECT_EQ(juce::Desktop::getInstance().getNumComponents(), before - 1);
    EXPECT_TRUE(host.children().empty());
}

} // namespace
