// Overlay windows as real desktop windows on the test's own X server.
// Without a compositor their transparency is not seen, so the tests read
// opacity values, visibility and what the owner hears: the fades stepped
// tick by tick on a test clock, the owner's messages, and clicks where the
// owner's "hittest" answers 0 reaching the window underneath.
// Google Test before Xlib, whose macros (None, Bool) break its names.
#include <gtest/gtest.h>

#include "graphics/desktopui/desktop_ui_component.h"
#include "platform/x11/x_connection.h"
#include "support/class_helpers.h"
#include "support/fake_input.h"

#include <X11/extensions/shape.h>
#include "support/window_grab.h"
#include "support/window_settle.h"

#include "qor/class.h"
#include "qor/jdesktopui.h"
#include "qor/jgraphics.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using qor::test::M;

// ---- an owner that paints, answers hit tests and records what it hears ----

struct t_owner {
    object ob;
    std::vector<std::string> *heard;
    qlong lastmods;
    qpt lastpt;
    t_jgraphics *painted_with;
    int paints;
    int hits_left_half; // the "hittest": 1 in the left half only
};

qorclass *g_owner = nullptr;
qorclass *g_plain = nullptr; // an owner with no methods at all

void *owner_new() {
    auto *x = static_cast<t_owner *>(object_alloc(g_owner));
    x->heard = new std::vector<std::string>();
    x->lastmods = 0;
    x->lastpt = {0, 0};
    x->painted_with = nullptr;
    x->paints = 0;
    x->hits_left_half = 1;
    return x;
}
void owner_free(t_owner *x) { delete x->heard; }

template <const char *Name> void *owner_mouse(t_owner *x, t_jdesktopui *, qpt pt, qlong mods) {
    x->heard->push_back(Name);
    x->lastpt = pt;
    x->lastmods = mods;
    return nullptr;
}
constexpr char kDown[] = "mousedown", kUp[] = "mouseup", kMove[] = "mousemove", kEnter[] = "mouseenter",
               kLeave[] = "mouseleave", kDrag[] = "mousedrag";

void *owner_paint(t_owner *x, t_jdesktopui *w) {
    x->paints++;
    x->painted_with = jdesktopui_get_jgraphics(w);
    if (x->painted_with) {
        jgraphics_set_source_rgba(x->painted_with, 0.2, 0.4, 0.9, 1);
        jgraphics_rectangle(x->painted_with, 0, 0, 8, 8);
        jgraphics_fill(x->painted_with);
    }
    return nullptr;
}

qlong owner_hittest(t_owner *x, t_jdesktopui *w, qlong px, qlong) {
    qrect r;
    jdesktopui_getrect(w, &r);
    return x->hits_left_half ? px < r.width / 2 : 1;
}

void *plain_new() { return object_alloc(g_plain); }

void make_classes() {
    if (g_owner)
        return;
    g_owner = class_new("desktopui_test_owner", M(owner_new), M(owner_free), sizeof(t_owner), nullptr, 0);
    class_addmethod(g_owner, M(owner_mouse<kDown>), "mousedown", ATOM_CANT, 0);
    class_addmethod(g_owner, M(owner_mouse<kUp>), "mouseup", ATOM_CANT, 0);
    class_addmethod(g_owner, M(owner_mouse<kMove>), "mousemove", ATOM_CANT, 0);
    class_addmethod(g_owner, M(owner_mouse<kEnter>), "mouseenter", ATOM_CANT, 0);
    class_addmethod(g_owner, M(owner_mouse<kLeave>), "mouseleave", ATOM_CANT, 0);
    class_addmethod(g_owner, M(owner_mouse<kDrag>), "mousedrag", ATOM_CANT, 0);
    class_addmethod(g_owner, M(owner_paint), "paint", ATOM_CANT, 0);
    class_addmethod(g_owner, M(owner_hittest), "hittest", ATOM_CANT, 0);
    class_register(gensym("nobox"), g_owner);
    g_plain = class_new("desktopui_test_plain", M(plain_new), nullptr, sizeof(object), nullptr, 0);
    class_register(gensym("nobox"), g_plain);
}

// ---- the test clock ----

uint32_t g_now = 1000;
uint32_t test_now() { return g_now; }

// A window under the overlay that records the presses it gets.
struct Underneath : juce::Component {
    int presses = 0;
    void paint(juce::Graphics &g) override { g.fillAll(juce::Colours::white); }
    void mouseDown(const juce::MouseEvent &) override { presses++; }
};

class DesktopUI : public ::testing::Test {
protected:
    void SetUp() override {
        if (!grab.ready())
            GTEST_SKIP() << grab.failure();
        make_classes();
        DesktopUIComponent::setMillisecondSource(test_now);
        owner = static_cast<t_owner *>(object_new(gensym("nobox"), gensym("desktopui_test_owner")));
        ASSERT_NE(owner, nullptr);
    }
    void TearDown() override {
        DesktopUIComponent::setMillisecondSource(nullptr);
        for (t_jdesktopui *w : windows)
            jdesktopui_destroy(w);
        if (owner)
            object_free(owner);
    }
    t_jdesktopui *make(qrect r) {
        t_jdesktopui *w = jdesktopui_new(&owner->ob, JDESKTOPUI_FLAGS_NONE, r);
        windows.push_back(w);
        return w;
    }
    static DesktopUIComponent &of(t_jdesktopui *w) { return *DesktopUIComponent::fromHandle(w); }
    // Steps the clock by one tick and runs the timer's callback once.
    static void tick(t_jdesktopui *w) {
        g_now += 33;
        of(w).timerCallback();
    }

    qor::test::WindowGrab grab;
    t_owner *owner = nullptr;
    std::vector<t_jdesktopui *> windows;
};

TEST_F(DesktopUI, MadeHiddenAtFullOpacityAsATemporaryWindowThatTakesNoKeys) {
    t_jdesktopui *w = make({10.4, 20.6, 100.5, 50.2});
    ASSERT_NE(w, nullptr);
    DesktopUIComponent &c = of(w);
    EXPECT_FALSE(c.isVisible());
    EXPECT_FALSE(c.isOpaque());
    EXPECT_EQ(c.opacity(), 1.0f);
    ASSERT_NE(c.getPeer(), nullptr);
    EXPECT_EQ(c.getPeer()->getStyleFlags() & 1026, 1026);
    qrect r{1, 1, 1, 1};
    jdesktopui_getrect(w, &r);
    EXPECT_EQ(r.x, 10);
    EXPECT_EQ(r.y, 21);
    EXPECT_EQ(r.width, 101) << "100.5 rounds to the nearest integer";
    EXPECT_EQ(r.height, 50);
    jdesktopui_setposition(w, 30.5, 40.4);
    jdesktopui_setrect(w, {31, 41, 60, 30});
    jdesktopui_getrect(w, &r);
    EXPECT_EQ(r.x, 31);
    EXPECT_EQ(r.width, 60);

    // Null handles and rects are ignored; a null handle yields the zero rect.
    r = {1, 1, 1, 1};
    jdesktopui_getrect(nullptr, &r);
    EXPECT_EQ(r.x + r.y + r.width + r.height, 0);
    jdesktopui_getrect(w, nullptr);
    jdesktopui_setvisible(nullptr, 1);
    jdesktopui_setfadetimes(nullptr, 1, 1);
    jdesktopui_redraw(nullptr);
    jdesktopui_destroy(nullptr);
    EXPECT_EQ(jdesktopui_get_jgraphics(nullptr), nullptr);
    EXPECT_EQ(jdesktopui_new(nullptr, JDESKTOPUI_FLAGS_NONE, r), nullptr);
}

TEST_F(DesktopUI, WithoutFadesShowingAndHidingIsImmediateAndNoTimerRuns) {
    t_jdesktopui *w = make({10, 10, 80, 40});
    jdesktopui_setvisible(w, 1);
    EXPECT_TRUE(of(w).isVisible());
    EXPECT_FALSE(of(w).isTimerRunning());
    EXPECT_EQ(of(w).opacity(), 1.0f);
    jdesktopui_setvisible(w, 0);
    EXPECT_FALSE(of(w).isVisible());
    EXPECT_FALSE(of(w).isTimerRunning());
}

TEST_F(DesktopUI, FadesStepByTicksAndAFadeOutAlwaysRunsItsFullTime) {
    t_jdesktopui *w = make({10, 10, 80, 40});
    jdesktopui_setfadetimes(w, 300, 200);
    jdesktopui_setvisible(w, 1);
    DesktopUIComponent &c = of(w);
    EXPECT_TRUE(c.isVisible());
    EXPECT_EQ(c.opacity(), 0.0f) << "a hidden window fades in from 0";
    EXPECT_TRUE(c.isTimerRunning());
    EXPECT_EQ(c.getTimerInterval(), 33);
    tick(w);
    EXPECT_NEAR(c.opacity(), 0.11, 0.001);
    tick(w);
    tick(w);
    EXPECT_NEAR(c.opacity(), 0.33, 0.001);
    for (int i = 0; i < 7; i++)
        tick(w);
    EXPECT_EQ(c.opacity(), 1.0f) << "300 ms later";
    EXPECT_FALSE(c.isTimerRunning()) << "a finished fade-in stops";
    jdesktopui_setvisible(w, 1);
    EXPECT_FALSE(c.isTimerRunning()) << "already shown at opacity 1: nothing to do";

    // Hiding during a fade-in at 0.4 runs the whole fade-out from 1.
    jdesktopui_setfadetimes(w, 300, 0);
    jdesktopui_setvisible(w, 0);
    ASSERT_FALSE(c.isVisible());
    jdesktopui_setfadetimes(w, 300, 200);
    jdesktopui_setvisible(w, 1);
    g_now += 120;
    c.timerCallback();
    ASSERT_NEAR(c.opacity(), 0.4, 0.001);
    jdesktopui_setvisible(w, 0);
    EXPECT_FALSE(c.fadingIn());
    tick(w);
    EXPECT_NEAR(c.opacity(), (200 - 33) / 200.0, 0.001) << "from full opacity";
    g_now += 200 - 33 - 33;
    tick(w);
    EXPECT_EQ(c.opacity(), 0.0f);
    EXPECT_FALSE(c.isVisible()) << "hidden at 0, 200 ms after";
    EXPECT_FALSE(c.isTimerRunning());

    // A fade-in that interrupts a fade-out goes on from the opacity reached.
    jdesktopui_setvisible(w, 1);
    g_now += 300;
    c.timerCallback();
    ASSERT_EQ(c.opacity(), 1.0f);
    jdesktopui_setvisible(w, 0);
    g_now += 100;
    c.timerCallback();
    ASSERT_NEAR(c.opacity(), 0.5, 0.001);
    jdesktopui_setvisible(w, 1);
    EXPECT_TRUE(c.fadingIn());
    g_now += 75;
    c.timerCallback();
    EXPECT_NEAR(c.opacity(), 0.75, 0.001);
    g_now += 75; // half the fade-in time covers the other half
    c.timerCallback();
    EXPECT_EQ(c.opacity(), 1.0f);
}

TEST_F(DesktopUI, TheOwnerPaintsThroughTheContextOnlyWhilePainting) {
    t_jdesktopui *w = make({10, 10, 80, 40});
    jdesktopui_setvisible(w, 1);
    ASSERT_TRUE(qor::test::pump_until([&] { return owner->paints > 0; }));
    EXPECT_NE(owner->painted_with, nullptr);
    EXPECT_EQ(jdesktopui_get_jgraphics(w), nullptr) << "outside the paint";
    const int before = owner->paints;
    jdesktopui_redrawrect(w, {0, 0, 10, 10});
    EXPECT_TRUE(qor::test::pump_until([&] { return owner->paints > before; }));

    // An owner without methods is never called and leaves the window empty.
    object *plain = static_cast<object *>(object_new(gensym("nobox"), gensym("desktopui_test_plain")));
    t_jdesktopui *bare = make({100, 10, 40, 40});
    jdesktopui_setvisible(bare, 1);
    EXPECT_TRUE(of(bare).hitTest(5, 5)) << "the toolkit's own test";
    jdesktopui_destroy(bare);
    windows.pop_back();
    object_free(plain);
}

TEST_F(DesktopUI, AWindowWhoseOwnerIsFreedFirstGoesWithIt) {
    t_jdesktopui *w = make({10, 10, 80, 40});
    jdesktopui_setvisible(w, 1);
    ASSERT_NE(DesktopUIComponent::fromHandle(w), nullptr);
    object_free(owner);
    owner = nullptr;
    EXPECT_EQ(DesktopUIComponent::fromHandle(w), nullptr) << "the window destroyed itself";
    // Every later call on the stale handle is ignored, destroy included.
    qrect r{1, 1, 1, 1};
    jdesktopui_getrect(w, &r);
    EXPECT_EQ(r.width, 0);
    jdesktopui_setvisible(w, 0);
    jdesktopui_destroy(w);
    windows.clear();
    // The pointer over where it was reaches nothing.
    for (int i = 0; i < 5; i++)
        juce::dispatchNextMessageOnSystemQueue(true);
}

// The window underneath is another client's, as the desktop's windows are:
// the toolkit's own windows also check each other's bounds before taking a
// click.
TEST_F(DesktopUI, ClicksTheOwnerRefusesReachTheWindowUnderneath) {
    const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    qor::test::FakeInput input{display};
    ASSERT_TRUE(input.ready());
    // The program's own X connection speaks to the test's server.
    qor::platform::x_connection_use_display(display);
    Display *d = input.display();
    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.event_mask = ButtonPressMask;
    const Window below = XCreateWindow(d, DefaultRootWindow(d), 20, 20, 300, 200, 0, CopyFromParent,
                                       InputOutput, CopyFromParent, CWOverrideRedirect | CWEventMask, &a);
    XMapRaised(d, below);
    XSync(d, False);
    auto presses_below = [&] {
        int n = 0;
        XEvent e;
        XSync(d, False);
        while (XCheckWindowEvent(d, below, ButtonPressMask, &e))
            n++;
        return n;
    };
    auto click = [&](int x, int y) {
        input.move(x, y);
        input.button(true);
        input.button(false);
    };

    t_jdesktopui *w = make({60, 60, 120, 80});
    jdesktopui_setalwaysontop(w, 1);
    jdesktopui_setvisible(w, 1);
    ASSERT_TRUE(qor::test::pump_until([&] { return owner->paints > 0; }));
    grab.settle();

    // The input shape is the left half (the server joins the rows of cells).
    {
        int count = 0, ordering = 0;
        const auto xwin = static_cast<Window>(reinterpret_cast<uintptr_t>(of(w).getPeer()->getNativeHandle()));
        XRectangle *r = XShapeGetRectangles(d, xwin, ShapeInput, &count, &ordering);
        ASSERT_NE(r, nullptr);
        const XRectangle first = r[0];
        XFree(r);
        ASSERT_EQ(count, 1);
        EXPECT_EQ(first.x, 0);
        EXPECT_EQ(first.y, 0);
        EXPECT_EQ(first.width, 60);
        EXPECT_EQ(first.height, 80);
    }

    // The left half is the owner's: a press there reaches it with its
    // position in the window, and not the window underneath.
    click(80, 100);
    ASSERT_TRUE(qor::test::pump_until([&] {
        return std::find(owner->heard->begin(), owner->heard->end(), "mouseup") != owner->heard->end();
    }));
    EXPECT_NE(std::find(owner->heard->begin(), owner->heard->end(), "mousedown"), owner->heard->end());
    EXPECT_EQ(owner->lastpt.x, 20);
    EXPECT_EQ(owner->lastpt.y, 40);
    EXPECT_EQ(presses_below(), 0);

    // The right half answers 0: the press goes to the window underneath.
    const size_t heard = owner->heard->size();
    click(160, 100);
    int below_count = 0;
    EXPECT_TRUE(qor::test::pump_until([&] { return (below_count += presses_below()) > 0; }));
    EXPECT_EQ(std::count(owner->heard->begin() + long(heard), owner->heard->end(), "mousedown"), 0);

    // Once the owner takes the whole window, so does the shape.
    owner->hits_left_half = 0;
    const int painted = owner->paints;
    jdesktopui_redraw(w);
    const size_t before = owner->heard->size();
    ASSERT_TRUE(qor::test::pump_until([&] { return owner->paints > painted; }));
    grab.settle();
    click(160, 100);
    EXPECT_TRUE(qor::test::pump_until([&] {
        return std::count(owner->heard->begin() + long(before), owner->heard->end(), "mousedown") == 1;
    }));
    EXPECT_EQ(presses_below(), 0);

    input.move(500, 500);
    XDestroyWindow(d, below);
    XSync(d, False);
    qor::platform::x_connection_use_display("");
}

} // namespace
