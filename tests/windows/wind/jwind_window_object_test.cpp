// A window object over a real document window: the legacy "window"
// messages (a batch of flags makes the native window again once, at
// "exec"; sizes go to the owner; limits are clamped as the legacy form
// always clamped them; the look is written back as such messages), and
// its rectangle, coordinates and native handle. The window system is the
// private display of the document window tests.
// GoogleTest comes first: the X headers define None.
#include <gtest/gtest.h>
// Drives a window object together with the native window and the owner that a TestWindow sets up
// around it. Messages go in through window(); pending() shows the flags that wait in the record
// and heard() what the owner was told, so a test can look at the state before "exec" and at the
// effect after it. The suite starts the classes and one private window system once, and a test is
// skipped when that system's grab is not ready. The define has to stand before the headers that
// bring in JUCE, which read it as they are included.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "tests/windows/wind/top_level_window_fixture.h"
#include "runtime/startup/startup_internal.h"
#include "support/boot.h"
#include "support/window_grab.h"
#include "windows/windows_entries.h"

#include "qor/atom.h"
#include "qor/binbuf.h"
#include "qor/geometry.h"
#include "qor/sysmem.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace qor::test::window;

class WindowObject : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        qor::test::boot();
        qor::application_object_init();
        jwind_initclass();
        make_owner_class();
        system = new PrivateWindowSystem;
    }
    static void TearDownTestSuite() {
        delete system;
        // Reset so that a repeated run of the suite starts from null and not from a deleted
        // object.
        system = nullptr;
    }
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so the tests need no check of their
        // own.
        if (!system->grab->ready())
            GTEST_SKIP() << system->grab->failure();
    }
    // "window" and its atoms, as a patcher sends it.
    static void window(TestWindow &w, std::vector<atom> atoms) {
        // The vector is a copy of the caller's, which gives the message writable atoms. An empty
        // one is sent with a count of 0.
        object_method_typed(&w.record->w_ob, gensym("window"), qlong(atoms.size()), atoms.data(),
                            nullptr);
    }
    static atom s(const char *text) {
        atom a;
        atom_setsym(&a, gensym(text));
        return a;
    }
    // Numbers travel as float atoms, so the messages must accept floats even where they mean whole
    // pixels.
    static atom n(double v) {
        atom a;
        atom_setfloat(&a, v);
        return a;
    }
    static std::vector<std::string> pending(const TestWindow &w) {
        std::vector<std::string> out;
        // The count says how many flags wait; entries past it are not read.
        for (qlong i = 0; i < w.record->w_pendingcount; i++)
            out.push_back(w.record->w_pendingflags[i]->name);
        return out;
    }
    static inline PrivateWindowSystem *system = nullptr;
};

TEST_F(WindowObject, ABatchOfFlagsRebuildsTheNativeWindowOnceAtExec) {
    TestWindow w;
    w.native->makeVisible();
    // Showing the window may already have told the owner something. After this, only what the
    // flags cause is heard.
    w.owner->heard->clear();
    window(w, {s("flags"), s("nogrow"), s("float")});
    // A flag may also come as a message of its own, without "flags" in front, and joins the same
    // batch.
    window(w, {s("notitle")});
    EXPECT_EQ(pending(w), (std::vector<std::string>{"nogrow", "float", "notitle"}));
    EXPECT_TRUE(heard(w, "recreate").empty()) << "nothing happens before exec";
    window(w, {s("exec")});
    // Three flags, one pair of messages: the native window was made anew once.
    EXPECT_EQ(heard(w, "recreate"), (std::vector<std::string>{"recreate_invis", "recreate_vis"}));
    EXPECT_EQ(w.record->w_pendingcount, 0);
    EXPECT_EQ(object_attr_getlong(&w.record->w_ob, gensym("hasgrow")), 0);
    EXPECT_EQ(object_attr_getlong(&w.record->w_ob, gensym("floating")), 1);
    EXPECT_EQ(object_attr_getlong(&w.record->w_ob, gensym("hastitlebar")), 0);
    // The bit that goes with a floating window.
    EXPECT_EQ(w.style() & 2048, 2048);
}

TEST_F(WindowObject, PendingFlagsStopAtTwentyAndZoomWithoutAValueRestores) {
    TestWindow w;
    // 25 flags are sent and 20 are kept. The surplus is dropped and must not push the count past
    // the limit.
    std::vector<atom> many{s("flags")};
    for (int i = 0; i < 25; i++)
        many.push_back(s(i % 2 ? "grow" : "nogrow"));
    window(w, many);
    EXPECT_EQ(w.record->w_pendingcount, 20);
    // Empties the list, so the two "zoom" messages below are the only entries in it. Without a
    // value "zoom" waits as "restore", with 1 as "maximize".
    window(w, {s("exec")});
    window(w, {s("zoom")});
    window(w, {s("zoom"), n(1)});
    EXPECT_EQ(pending(w), (std::vector<std::string>{"restore", "maximize"}));
}

TEST_F(WindowObject, SizesGoToTheOwnerAtExec) {
    TestWindow w;
    // The four numbers are edges: left, top, right, bottom. The owner gets a position and a size,
    // so 410 - 10 gives the width 400 and 320 - 20 the height 300.
    window(w, {s("size"), n(10), n(20), n(410), n(320)});
    window(w, {s("size"), n(1), n(2), n(3)}); // not four numbers: nothing
    EXPECT_EQ(w.owner->rectcount, 0) << "nothing reaches the owner before exec";
    window(w, {s("exec")});
    ASSERT_EQ(w.owner->rectcount, 4);
    EXPECT_EQ(std::vector<double>(w.owner->rect, w.owner->rect + 4),
              (std::vector<double>{10, 20, 400, 300}));
    // Nothing is left over for a later "exec".
    EXPECT_EQ(w.record->w_pendingkind, 0);
}

TEST_F(WindowObject, LimitsAreClampedAsTheLegacyFormDid) {
    // The numbers are minimum width and height, then maximum width and height; missing ones take
    // the defaults. A minimum is kept from 50 to 32768 and a maximum is not let below its minimum.
    // So in the second row 80 is raised to 100, and in the last 60000 is cut to 32768 and 60 is
    // raised to 70.
    const struct {
        std::vector<double> given;
        int min_w, min_h, max_w, max_h;
    } cases[] = {
        {{10, 10}, 50, 50, 32768, 32768},
        {{100, 100, 80}, 100, 100, 100, 32768},
        {{}, 50, 50, 32768, 32768},
        {{60000, 70, 90000, 60}, 32768, 70, 32768, 70},
    };
    for (const auto &k : cases) {
        TestWindow w;
        std::vector<atom> message{s("constrain")};
        for (double v : k.given)
            message.push_back(n(v));
        window(w, message);
        // No "exec" was sent: unlike flags and sizes, limits reach the native window at once.
        const auto &c = w.native->getPatcherConstrainer();
        EXPECT_EQ(c.getMinimumWidth(), k.min_w);
        EXPECT_EQ(c.getMinimumHeight(), k.min_h);
        EXPECT_EQ(c.getMaximumWidth(), k.max_w);
        EXPECT_EQ(c.getMaximumHeight(), k.max_h);
    }
}

TEST_F(WindowObject, TheLookIsWrittenBackAsWindowMessages) {
    TestWindow w;
    w.native->makeVisible();
    window(w, {s("flags"), s("nofloat"), s("nomenu")});
    window(w, {s("constrain"), n(100), n(120), n(900), n(700)});
    window(w, {s("size"), n(10), n(20), n(410), n(320)});
    window(w, {s("exec")});
    binbuf *b = binbuf_new();
    object_method(&w.record->w_ob, gensym("savewindow"), b, gensym("#P"));
    // The handle starts empty and is filled by binbuf_totext, which also gives the length. The
    // string is built from that length before the handle is freed.
    handle h = sysmem_newhandle(0);
    qlong size = 0;
    ASSERT_EQ(binbuf_totext(b, h, &size), 0);
    std::string text(*h, size_t(size));
    sysmem_freehandle(h);
    object_free(b);
    // The size is written as edges again, not as the 400 by 300 the owner received, so the saved
    // message can be sent back as it stands. Each text is looked for anywhere in the result, so
    // their order is not tested.
    for (const char *expected :
         {"#P window flags grow close zoom nofloat nomenu minimize", "#P window constrain 100 120 900 700",
          "#P window size 10 20 410 320", "#P window title", "#P window exec"}) {
        SCOPED_TRACE(expected);
        EXPECT_NE(text.find(expected), std::string::npos) << text;
    }
}

TEST_F(WindowObject, AWindowMessageWithoutASymbolChangesNothing) {
    TestWindow w;
    window(w, {});
    // The first atom must name the command; "flags" in second place is not looked for.
    window(w, {n(3), s("flags")});
    EXPECT_EQ(w.record->w_pendingcount, 0);
}

TEST_F(WindowObject, TheRectangleNeedsANativeWindowAndRoundsToPixels) {
    TestWindow w;
    qrect r{};
    // Without a rectangle the answer is 0; a call that did its work answers -1.
    EXPECT_EQ(qlong(object_method(&w.record->w_ob, gensym("setrect"), nullptr)), 0);
    const qrect wanted{100.4, 80.6, 640.5, 479.4};
    EXPECT_EQ(qlong(object_method(&w.record->w_ob, gensym("setrect"), &wanted)), -1);
    EXPECT_EQ(qlong(object_method(&w.record->w_ob, gensym("getrect"), &r)), -1);
    // Each value is rounded: 100.4 to 100, 80.6 to 81, 640.5 up to 641 and 479.4 to 479.
    EXPECT_EQ(std::vector<double>({r.x, r.y, r.width, r.height}),
              (std::vector<double>{100, 81, 641, 479}));
    // jwind_new makes the object alone. No TestWindow holds it, so it is freed by hand.
    t_jwind *bare = jwind_new(&w.owner->ob);
    EXPECT_EQ(qlong(object_method(&bare->w_ob, gensym("getrect"), &r)), 0) << "no native window";
    object_free(&bare->w_ob);
}

// Windows with a close button are closed first, each group from the last
// index down, and none is asked twice.
TEST_F(WindowObject, CloseAllClosesWindowsWithACloseButtonFirst) {
    // The indexes follow the order of making. Without its close button b falls into the second
    // group, so c and a close first and b comes last, although its index lies between theirs.
    TestWindow a, b, c;
    object_attr_setlong(&b.record->w_ob, gensym("hasclose"), 0);
    ASSERT_EQ(object_attr_getlong(&b.record->w_ob, gensym("hasclose")), 0);
    ASSERT_EQ(object_attr_getlong(&a.record->w_ob, gensym("hasclose")), 1);
    // The record of closed owners is global. It is emptied before the round, so that only this
    // round counts, and again afterwards, so that no pointers to these owners stay behind.
    g_closed_owners.clear();
    EXPECT_EQ(jwind_closeall(), 0);
    EXPECT_EQ(g_closed_owners, (std::vector<object *>{&c.owner->ob, &a.owner->ob, &b.owner->ob}));
    g_closed_owners.clear();
}

// Drawn windows take their order from the native windows: the front one,
// the one behind ("next"), and bringing one to the front. (Sending a window
// back shows only where a window manager keeps the stacking.)
TEST_F(WindowObject, DrawnWindowsFollowTheNativeOrder) {
    TestWindow a, b;
    a.native->makeVisible();
    b.native->makeVisible();
    // Raises the window without asking for the keyboard focus, so the order is set outright and
    // does not rest on which window was shown last.
    b.native->toFront(false);
    EXPECT_EQ(jwind_gettopwindow(), &b.record->w_ob);
    EXPECT_EQ(jwind_getnext(&b.record->w_ob), &a.record->w_ob);
    EXPECT_EQ(jwind_getprev(&a.record->w_ob), &b.record->w_ob);
    EXPECT_EQ(jwind_getnext(&a.record->w_ob), nullptr);
    EXPECT_EQ(object_attr_getobj(&b.record->w_ob, gensym("next")), &a.record->w_ob);
    object_method(&a.record->w_ob, gensym("bringtofront"));
    EXPECT_EQ(jwind_gettopwindow(), &a.record->w_ob);
    EXPECT_EQ(jwind_getnext(&a.record->w_ob), &b.record->w_ob);
}

TEST_F(WindowObject, AWindowIsFoundByItsNativeHandle) {
    // Two windows, so that a search which just gave the first one would fail.
    TestWindow first, second;
    first.native->makeVisible();
    second.native->makeVisible();
    void *handle = jwind_getsyswind(&second.record->w_ob);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(jwind_fromsyswind(handle), &second.record->w_ob);
    EXPECT_EQ(jwind_withnativehandle(handle), &second.record->w_ob);
    EXPECT_EQ(jwind_fromsyswind(nullptr), nullptr);
    // Takes the native window, not the window object, and answers 0 for null.
    EXPECT_EQ(jwind_isfloating(second.native.get()), 0);
    second.native->setFloating(true);
    EXPECT_EQ(jwind_isfloating(second.native.get()), 1);
    EXPECT_EQ(jwind_isfloating(nullptr), 0);
}

TEST_F(WindowObject, PointsGoBetweenTheScreenAndTheWindow) {
    TestWindow w;
    w.native->makeVisible();
    const juce::Point<int> origin = w.native->getScreenPosition();
    qlong sx = 0, sy = 0;
    object_method(&w.record->w_ob, gensym("canvastoscreen"), 10.4, 20.6, &sx, &sy);
    // Screen points are whole pixels: 10.4 becomes 10 and 20.6 becomes 21. The way back therefore
    // gives 10 and 21, not the fractions that went in.
    EXPECT_EQ(sx, origin.x + 10);
    EXPECT_EQ(sy, origin.y + 21);
    double cx = 0, cy = 0;
    object_method(&w.record->w_ob, gensym("screentocanvas"), sx, sy, &cx, &cy);
    EXPECT_EQ(cx, 10);
    EXPECT_EQ(cy, 21);
}

TEST_F(WindowObject, OwnersHearTheProgramTurnActiveAndTemporaryWindowsGo) {
    TestWindow w;
    w.native->makeVisible();
    jwind_notifyprocessactive(1);
    jwind_notifyprocessactive(0);
    EXPECT_EQ(heard(w, "processactive"),
              (std::vector<std::string>{"processactive 1", "processactive 0"}));
    juce::Component popup;
    popup.setBounds(10, 10, 50, 20);
    // The temporary style tells this component apart from the document window, which is on the
    // desktop and visible too.
    popup.addToDesktop(juce::ComponentPeer::windowIsTemporary);
    popup.setVisible(true);
    jwind_close_temporaries();
    EXPECT_FALSE(popup.isVisible());
    EXPECT_TRUE(w.native->isVisible()) << "a document window is its owner's to close";
    // Closing is checked only as hiding, so the component is taken off the desktop here before it
    // goes out of scope.
    popup.removeFromDesktop();
}

} // namespace
