/*
** tests/objects/web/jglbox_test.cpp
** The native view host in a real window on the test's X server: an owner
** class of the test's own makes a "jglbox", a stand-in view hands it the
** canvas and the box's component; the test draws into the host window's id
** with Xlib and reads the pixels back, and checks the owner's notices, the
** second "newpatcherview" and where pointer events go.
*/
// GoogleTest comes first: the X headers define None.
#include <gtest/gtest.h>

#include "objects/web/glbox_component.h"
#include "objects/web/jglbox.h"
#include "platform/x11/x_connection.h"
#include "support/class_helpers.h"
#include "support/post_capture.h"
#include "support/toolkit_application.h"
#include "support/window_settle.h"

#include "qor/class.h"
#include "qor/geometry.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using qor::test::PostCapture;

// Class methods are plain functions that ignore their arguments, so they reach the tests through
// this one log. It outlives a single test: SetUp empties it, and a test empties it again just
// before the steps whose notices it counts.
std::vector<std::string> g_glbox_heard;

// Owners from loaded modules: one hears moves, one does not.
struct GlboxOwner {
    object ob;
};

void glbox_owner_vis(GlboxOwner *, object *) { g_glbox_heard.push_back("vis"); }
void glbox_owner_invis(GlboxOwner *, object *) { g_glbox_heard.push_back("invis"); }
void glbox_owner_moved(GlboxOwner *, object *) { g_glbox_heard.push_back("moved"); }

// The first call registers both classes, whichever one is asked for. The static locals keep that
// to once per process, however many tests and loop passes call this.
qorclass *glbox_owner_class(bool hears_moves) {
    auto make = [](const char *name, bool moves) {
        qorclass *k = class_new(name, nullptr, nullptr, sizeof(GlboxOwner), nullptr, 0);
        class_addmethod(k, qor::test::M(glbox_owner_vis), "patcherview_vis", ATOM_CANT, 0);
        class_addmethod(k, qor::test::M(glbox_owner_invis), "patcherview_invis", ATOM_CANT, 0);
        // The one difference between the two classes. The host has to cope with an owner that
        // lacks this method, which the test of moves checks with both.
        if (moves)
            class_addmethod(k, qor::test::M(glbox_owner_moved), "boxscreenrectchanged",
                            ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    };
    static qorclass *with = make("jglbox_test_owner_moves", true);
    static qorclass *without = make("jglbox_test_owner", false);
    return hears_moves ? with : without;
}

// The box's own component: counts the presses it is handed.
struct GlboxBoxComponent : juce::Component {
    int presses = 0;
    void mouseDown(const juce::MouseEvent &) override { presses++; }
};

// The view as "jglbox" sees it: its canvas, the owner box's component, and
// the components it is handed, which it owns.
struct GlboxView {
    object ob;
    juce::Component *canvas;
    juce::Component *box;
    std::vector<std::unique_ptr<juce::Component>> *contained;
};

void glbox_view_getcomponent(GlboxView *x, juce::Component **out) { *out = x->canvas; }
void *glbox_view_boxcomponent(GlboxView *x, object *) { return x->box; }
// Takes ownership of the component through the list, while the canvas holds it only as a child.
// addChildComponent leaves it invisible, so a test can tell that nothing shows before "setvisible"
// arrives.
void glbox_view_setcontained(GlboxView *x, object *, juce::Component *c) {
    x->canvas->addChildComponent(c);
    x->contained->emplace_back(c);
}

qorclass *glbox_view_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("jglbox_test_view", nullptr, nullptr, sizeof(GlboxView), nullptr, 0);
        class_addmethod(k, qor::test::M(glbox_view_getcomponent), "getcomponent", ATOM_CANT, 0);
        class_addmethod(k, qor::test::M(glbox_view_boxcomponent), "boxcomponent", ATOM_CANT, 0);
        class_addmethod(k, qor::test::M(glbox_view_setcontained), "setcontainedcomponent",
                        ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

class JglboxWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no display";
        // Paired with stop_acting_as_application() in TearDown, which comes after the toolkit has
        // been shut down.
        qor::test::act_as_application();
        gui_ = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        // The test draws on the server the toolkit's windows are on, which
        // an earlier test may have moved to a private one; the process's own
        // connection follows it.
        std::string display;
        qor::platform::with_x_connection(
            [&](void *d) { display = DisplayString(static_cast<::Display *>(d)); });
        // The test draws through its own connection. When the callback above gave no name, a null
        // argument makes Xlib fall back on DISPLAY.
        x_ = XOpenDisplay(display.empty() ? nullptr : display.c_str());
        ASSERT_NE(x_, nullptr);
        jglbox_initclass();
        // The canvas inside a window, as in a patcher view.
        window_ = std::make_unique<juce::Component>();
        // Set before addToDesktop(), which asks for a semi-transparent native window when the
        // component is not opaque.
        window_->setOpaque(true);
        window_->setBounds(50, 50, 400, 300);
        canvas_ = std::make_unique<juce::Component>();
        canvas_->setOpaque(true);
        canvas_->setBounds(0, 0, 300, 200);
        canvas_->addAndMakeVisible(box_);
        box_.setBounds(20, 20, 120, 90);
        window_->addAndMakeVisible(*canvas_);
        window_->addToDesktop(0);
        window_->setVisible(true);
        // The view only borrows the three pointers set below. What they point at belongs to the
        // fixture, so the view is freed before the canvas goes.
        view_ = static_cast<GlboxView *>(object_alloc(glbox_view_class()));
        view_->canvas = canvas_.get();
        view_->box = &box_;
        // The list lives in the fixture and the view points at it, because object_alloc() knows
        // only a class and a size and runs no C++ constructor for a vector.
        view_->contained = &contained_;
        g_glbox_heard.clear();
    }
    void TearDown() override {
        // GoogleTest runs TearDown even after SetUp has skipped. A null gui_ means the skip came
        // before anything was made. The checks further down cover a SetUp that stopped halfway at
        // a failed assertion.
        if (!gui_)
            return;
        // The host goes before its owner, whose pointer it was given when it was made.
        if (glbox_)
            object_free(glbox_);
        if (owner_)
            object_free(owner_);
        // Deletes the components handed over by the host, after the host itself is gone and while
        // the canvas they are children of still exists.
        contained_.clear();
        if (view_)
            object_free(view_);
        canvas_.reset();
        window_.reset();
        // The toolkit is shut down only after the window and canvas are destroyed, since JUCE
        // components need it running while they exist.
        gui_.reset();
        qor::test::stop_acting_as_application();
        if (x_)
            XCloseDisplay(x_);
    }
    // Overwrites owner_ and glbox_ without freeing them, so a test that calls it twice must free
    // the earlier pair first.
    void make(bool hears_moves) {
        owner_ = static_cast<object *>(object_alloc(glbox_owner_class(hears_moves)));
        glbox_ = static_cast<object *>(object_new(gensym("nobox"), gensym("jglbox"), owner_));
        ASSERT_NE(glbox_, nullptr);
    }
    // Reads the field straight out of the host's struct. It is null before "newpatcherview" and
    // again after "freepatcherview".
    GLBoxComponent *component() const { return reinterpret_cast<JglBox *>(glbox_)->component; }
    // Starts from 7 so that an untouched out value can be told from both 0 and a real window id.
    unsigned long nativewindow() {
        unsigned long id = 7;
        object_method(glbox_, gensym("nativewindow"), &id);
        return id;
    }
    // Shown at the size given: the toolkit sends both in its own time.
    bool viewable(unsigned long id, int width, int height) {
        return qor::test::pump_until([&] {
            XWindowAttributes a{};
            // IsViewable holds only when the window and all its ancestors are mapped, so a hidden
            // parent keeps this waiting. The size is compared as well because showing and resizing
            // reach the server as separate requests.
            return XGetWindowAttributes(x_, id, &a) && a.map_state == IsViewable && a.width == width &&
                   a.height == height;
        }, 10000);
    }

    Display *x_ = nullptr;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui_;
    std::unique_ptr<juce::Component> window_, canvas_;
    GlboxBoxComponent box_;
    std::vector<std::unique_ptr<juce::Component>> contained_;
    GlboxView *view_ = nullptr;
    object *owner_ = nullptr;
    object *glbox_ = nullptr;
};

TEST_F(JglboxWindow, WithoutAnOwnerNothingIsMade) {
    EXPECT_EQ(object_new(gensym("nobox"), gensym("jglbox"), nullptr), nullptr);
}

TEST_F(JglboxWindow, TheOwnerDrawsIntoTheHostWindowAndThePixelsShow) {
    make(false);
    EXPECT_EQ(nativewindow(), 7u) << "no component yet: the out value stays";
    object_method(glbox_, gensym("newpatcherview"), view_);
    ASSERT_NE(component(), nullptr);
    ASSERT_EQ(contained_.size(), 1u);
    EXPECT_EQ(component()->getParentComponent(), canvas_.get());
    EXPECT_FALSE(component()->isVisible());
    EXPECT_TRUE(component()->isOpaque());

    // Left, top, width and height, relative to the canvas because the component is its child. The
    // same four numbers come back from getBounds().
    qrect r{30, 40, 80, 60};
    object_method(glbox_, gensym("setrect"), &r);
    // The flag is passed as a pointer-sized argument of the message: 1 shows the component, and 0
    // at the end of the test hides it.
    object_method(glbox_, gensym("setvisible"), reinterpret_cast<void *>(1));
    EXPECT_EQ(component()->getBounds(), juce::Rectangle<int>(30, 40, 80, 60));
    EXPECT_TRUE(component()->isVisible());

    const unsigned long id = nativewindow();
    ASSERT_NE(id, 7u);
    ASSERT_NE(id, 0u);
    // Pixels are read on the server the toolkit's window is on: when an
    // earlier test left the toolkit on a server this test cannot name, the
    // window is not there to be read.
    const auto window = ::Window(reinterpret_cast<uintptr_t>(window_->getPeer()->getNativeHandle()));
    if (!qor::test::pump_until([&] {
            XWindowAttributes a{};
            return XGetWindowAttributes(x_, window, &a) && a.map_state == IsViewable;
        }, 3000))
        GTEST_SKIP() << "the toolkit's window is on another server";
    // This wait has to come before XGetImage(), which fails with an X error on a window that is
    // not viewable.
    ASSERT_TRUE(viewable(id, 80, 60)) << "the host window never showed at its size";
    XGCValues values{};
    values.foreground = 0xff0000;
    GC gc = XCreateGC(x_, id, GCForeground, &values);
    XFillRectangle(x_, id, gc, 0, 0, 80, 60);
    // Sends the buffered fill and waits until the server has handled it.
    XSync(x_, False);
    XImage *image = XGetImage(x_, id, 0, 0, 80, 60, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    // The mask keeps the 24 colour bits, as the byte above them may hold anything. Of the 80 by 60
    // pixels, (40, 30) is the middle and (79, 59) the last corner, so the fill must have reached
    // the full size.
    EXPECT_EQ(XGetPixel(image, 40, 30) & 0xffffff, 0xff0000u);
    EXPECT_EQ(XGetPixel(image, 79, 59) & 0xffffff, 0xff0000u);
    XDestroyImage(image);
    XFreeGC(x_, gc);

    object_method(glbox_, gensym("setvisible"), reinterpret_cast<void *>(0));
    EXPECT_FALSE(component()->isVisible());
}

TEST_F(JglboxWindow, TheOwnerHearsShowingAndMovesOnlyWithItsMethod) {
    for (bool hears_moves : {false, true}) {
        // Both passes share one fixture, so the second frees the pair of the first before make()
        // overwrites the pointers. On the first pass both are null.
        if (glbox_)
            object_free(glbox_);
        if (owner_)
            object_free(owner_);
        make(hears_moves);
        object_method(glbox_, gensym("newpatcherview"), view_);
        // Drops whatever making the view component caused, so that only the hiding and showing
        // below count.
        g_glbox_heard.clear();
        canvas_->setVisible(false);
        canvas_->setVisible(true);
        std::vector<std::string> shown;
        // Moves are left out here, since this part checks only that hiding is heard before
        // showing.
        for (const std::string &s : g_glbox_heard)
            if (s != "moved")
                shown.push_back(s);
        EXPECT_EQ(shown, (std::vector<std::string>{"invis", "vis"})) << hears_moves;
        g_glbox_heard.clear();
        // Keeps the second pass from repeating the bounds of the first, which would be no change
        // and give no notice. The canvas goes from (0, 0) to (10, 20) and width 310, then to (20,
        // 20) and width 320.
        const int step = hears_moves ? 2 : 1;
        canvas_->setTopLeftPosition(10 * step, 20);
        canvas_->setSize(300 + 10 * step, 200);
        // One change of position and one of size make two notices for the owner with the method,
        // and none for the other.
        const std::vector<std::string> moves =
            hears_moves ? std::vector<std::string>{"moved", "moved"} : std::vector<std::string>{};
        EXPECT_EQ(g_glbox_heard, moves) << hears_moves;
        object_method(glbox_, gensym("freepatcherview"), view_);
        EXPECT_EQ(component(), nullptr);
        // "freepatcherview" only lets go of the component. The list still owns it and deletes it
        // here, before the next pass adds its own.
        contained_.clear();
    }
}

TEST_F(JglboxWindow, ASecondViewWithoutFreeingPostsAndReplaces) {
    make(false);
    object_method(glbox_, gensym("newpatcherview"), view_);
    GLBoxComponent *first = component();
    // Capture starts after the first view, so the line found below can only come from the second.
    PostCapture posts;
    object_method(glbox_, gensym("newpatcherview"), view_);
    EXPECT_TRUE(posts.contains("ERROR GLBoxComponent should be NULL"));
    // The list still owns the first component, so its address cannot have been reused and
    // differing pointers mean a new component.
    EXPECT_NE(component(), first);
    EXPECT_EQ(contained_.size(), 2u);
    EXPECT_FALSE(component()->isVisible());
}

TEST_F(JglboxWindow, PressesPassToTheBoxUnlessTheyBeganThere) {
    make(false);
    object_method(glbox_, gensym("newpatcherview"), view_);
    GLBoxComponent *c = component();
    // Builds a press by hand, addressed to the host's component, with the component it began on as
    // the only thing that varies. No real pointer is involved.
    auto event = [&](juce::Component *origin) {
        const juce::Point<float> at(5, 5);
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, {}, 0, 0, 0, 0, 0,
                                c, origin, juce::Time::getCurrentTime(), at,
                                juce::Time::getCurrentTime(), 1, false);
    };
    // Began on the host's component: it finds the box through the view's "boxcomponent" and hands
    // the press on, so the count goes from 0 to 1.
    c->mouseDown(event(c));
    EXPECT_EQ(box_.presses, 1);
    c->mouseDown(event(&box_));
    EXPECT_EQ(box_.presses, 1) << "an event from the box itself is not handed back";
}

} // namespace
