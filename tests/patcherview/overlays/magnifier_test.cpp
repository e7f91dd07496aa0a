// The magnifier over two document windows on the test's own X server:
// where it shows, what each mode magnifies as the pointer moves through
// the windows' peers (Option held on the server for mode 2), the floating
// view it makes and the attributes kept in step both ways without echo,
// the dimmed lens once the magnified view hides, the settings menu, and
// the lens's pixels.
#include "core/classes/class_record.h"
#include "support/attr_objects.h"
#include "support/document_window_harness.h"
#include "tests/patcherview/canvas/document_window_editing_fixture.h"
#include "support/menu_driver.h"
#include "support/window_settle.h"

#include "patcherview/canvas/patcher_component.h"
#include "patcherview/canvas/patcher_content_component.h"
#include "patcherview/overlays/magnifier.h"
#include "patcherview/overlays/patcher_magnifier_component.h"
#include "patcherview/view/patcherview_object.h"
#include "runtime/startup/startup_internal.h"
#include "windows/wind/jwind.h"
#include "windows/wind/qor_top_level_window.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/patcherview.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <X11/X.h>
#include <X11/keysym.h>
#undef KeyPress

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace qor::test;

// Counts the "locked" notices a view sends, to see that a copy is not
// copied back.
struct Counter {
    // The object header is the first member, so the pointer from object_alloc can be used both as
    // a Counter and as a plain object.
    object ob;
};
// Kept outside Counter, so a test must zero it just before the changes it wants counted.
int g_locked_notices = 0;

// Only an "attr_modified" notice whose data object answers "getname" with "locked" is counted. The
// test of data comes before the call on it, so a notice without an attribute is passed over.
void counter_notify(Counter *, symbol *, symbol *msg, object *, object *data) {
    if (msg == gensym("attr_modified") && data &&
        object_method(data, gensym("getname")) == gensym("locked"))
        ++g_locked_notices;
}

// The class is made and registered on the first call and kept in a static, so later calls only
// allocate. The caller owns the counter and must detach it from whatever it watches before freeing
// it.
object *counter_new() {
    static qorclass *c = [] {
        qorclass *k = class_new("magnifier_test_counter", nullptr, nullptr, sizeof(Counter),
                                nullptr, 0);
        class_addmethod(k, qor::as_method(counter_notify), "notify", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return static_cast<object *>(object_alloc(c));
}

// Holds two open documents, the first from the harness and the second opened as if from the
// command line. SetUp makes no lens: each test calls for it, then sends pointer events to a
// window's peer and reads the result from lens().
class Magnifier : public ::testing::Test {
protected:
    void SetUp() override {
        // Having no display skips the test, while a harness that has one and still is not ready
        // fails it.
        if (harness.no_display())
            GTEST_SKIP() << harness.failure();
        ASSERT_TRUE(harness.ready()) << harness.failure();
        ASSERT_TRUE(harness.open(fixture("drawn_document.qorpat"))) << harness.failure();
        // The count before opening is also the index of the window about to open: with one window
        // open it is 1, and jwind_getat(1) is the second. The assertion on the count guards that
        // index.
        const qlong before = jwind_getcount();
        qor::process_command_line({fixture("locked.qorpat")});
        ASSERT_EQ(jwind_getcount(), before + 1);
        second_window_ = jwind_getat(before);
        second_view_ = reinterpret_cast<t_jwind *>(second_window_)->w_assoc;
        ASSERT_NE(second_view_, nullptr);
        // Views with a toolbar are magnified; these documents name none.
        for (object *v : {harness.view(), second_view_})
            if (object_attr_getsym(v, gensym("toolbarid")) == gensym(""))
                object_attr_setsym(v, gensym("toolbarid"), gensym("patcher"));
        // The windows are set apart because the tests aim at the canvases' middles in screen
        // coordinates, and a point has to tell one document from the other.
        harness.window()->setTopLeftPosition(20, 20);
        second()->setTopLeftPosition(560, 420);
        settle();
    }
    void TearDown() override {
        // The magnifier goes first, since its floating view may be showing the patcher of the
        // second window, which is freed next.
        qor::magnifier_free_instance();
        // TearDown runs even when SetUp was skipped or failed half way, so the second window may
        // never have been opened.
        if (second_window_)
            object_free(jwind_getpatcher(second_window_));
    }
    QorTopLevelWindow *second() const {
        return reinterpret_cast<t_jwind *>(second_window_)->w_window;
    }
    PatcherComponent *canvas_of(object *view) const {
        return view ? reinterpret_cast<patcherview *>(view)->v_component : nullptr;
    }
    // Looked up at each call and null while there is no magnifier, so no test keeps a pointer
    // beyond the life of the instance.
    PatcherMagnifierComponent *lens() const {
        t_magnifier *m = qor::magnifier_get();
        return m ? m->m_component : nullptr;
    }
    // The server has taken the windows' moves and paintings.
    void settle() {
        settle_windows();
        // The condition delivers a message each time it finds one and turns true only when none is
        // waiting, so it drains the queue as it is polled.
        pump_until([] { return !juce::dispatchNextMessageOnSystemQueue(true); });
    }
    // The screen point at the middle of a view's canvas.
    juce::Point<int> middle_of(object *view) const {
        PatcherComponent *c = canvas_of(view);
        return c->getScreenBounds().getCentre();
    }
    // A pointer move reaching the window under the point through its peer,
    // as the server would send it.
    void move_to(juce::Component &window, juce::Point<int> screen, juce::ModifierKeys mods = {}) {
        // A peer takes positions relative to its own window, so the screen point is shifted: with
        // the window at (560, 420), screen (700, 500) is sent as (140, 80).
        juce::ComponentPeer *peer = window.getPeer();
        ASSERT_NE(peer, nullptr);
        now_ += 20;
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse,
                               (screen - window.getScreenPosition()).toFloat(), mods,
                               juce::MouseInputSource::defaultPressure, 0.0f, now_);
    }
    // JUCE works out press, drag and release from how the button state changes between events, so
    // a drag is a run of calls with down true, closed by one with down false.
    void pointer(juce::Component &window, juce::Point<int> local, bool down) {
        now_ += 20;
        window.getPeer()->handleMouseEvent(
            juce::MouseInputSource::InputSourceType::mouse, local.toFloat(),
            down ? juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys(),
            juce::MouseInputSource::defaultPressure, 0.0f, now_);
    }
    // Drawn at a scale of 1, so pixel coordinates are the lens's own: (100, 100) is the middle of
    // the 200 by 200 window.
    juce::Image snapshot() {
        return lens()->createComponentSnapshot(lens()->getLocalBounds(), true, 1.0f);
    }

    DocumentWindowHarness harness;
    object *second_window_ = nullptr;
    object *second_view_ = nullptr;
    // Shared by move_to and pointer, so mixed events still carry rising times; the first one goes
    // out at 1020.
    juce::int64 now_ = 1000;
};

TEST_F(Magnifier, FirstShowsCentredThenWhereItWasLeft) {
    // Goes through the application object's "magnifier" message when that object exists, and
    // otherwise calls the toggle directly.
    object *app = gensym("qor")->thing;
    if (app)
        object_method(app, gensym("magnifier"));
    else
        magnifier_toggle();
    ASSERT_NE(lens(), nullptr);
    EXPECT_TRUE(lens()->isOnDesktop());
    EXPECT_EQ(lens()->getWidth(), 200);
    EXPECT_EQ(lens()->getHeight(), 200);
    EXPECT_TRUE(lens()->isAlwaysOnTop());
    const auto *display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    ASSERT_NE(display, nullptr);
    // The centre is that of the user area, which leaves out desktop panels, and not that of the
    // whole display.
    EXPECT_EQ(lens()->getScreenBounds().getCentre(), display->userArea.getCentre());
    EXPECT_TRUE(lens()->getPeer()->getStyleFlags() & juce::ComponentPeer::windowIgnoresKeyPresses);

    lens()->setTopLeftPosition(300, 140);
    magnifier_toggle();
    // Toggling off takes the lens from the desktop and drops its floating view, but the component
    // stays, so lens() still answers here.
    EXPECT_FALSE(lens()->isOnDesktop());
    EXPECT_EQ(lens()->getFloatingView(), nullptr);
    EXPECT_EQ(PatcherMagnifierComponent::getLastPosition(), juce::Point<int>(300, 140));
    magnifier_toggle();
    EXPECT_TRUE(lens()->isOnDesktop());
    EXPECT_EQ(lens()->getScreenPosition(), juce::Point<int>(300, 140));
}

TEST_F(Magnifier, ModeOneFollowsThePointerAndShowsTwiceTheScale) {
    magnifier_toggle();
    ASSERT_NE(lens(), nullptr);
    // The lens first shows in the middle of the display, where it could cover a document, so it is
    // moved aside before the pointer is sent anywhere.
    lens()->setTopLeftPosition(900, 40);
    const juce::Point<int> at = middle_of(harness.view());
    move_to(*harness.window(), at);
    // No mode has been set: following the pointer is how the magnifier starts.
    ASSERT_EQ(lens()->getMagnifiedView(), harness.view());
    object *floating = lens()->getFloatingView();
    ASSERT_NE(floating, nullptr);
    // The floating view is a second view on the same patcher and not a copy of it, which is why
    // edits and selections can be shared.
    EXPECT_EQ(patcherview_get_patcher(floating), harness.patcher());
    EXPECT_EQ(object_attr_getobj(qor::magnifier_get(), gensym("patcherview")), harness.view());
    EXPECT_EQ(object_attr_getobj(qor::magnifier_get(), gensym("floatingpatcherview")), floating);
    EXPECT_EQ(object_attr_getlong(floating, gensym("enablehscroll")), 0);
    EXPECT_EQ(object_attr_getlong(floating, gensym("enablevscroll")), 0);
    EXPECT_FALSE(canvas_of(floating)->getContentComponent()->getWantsKeyboardFocus());
    EXPECT_EQ(lens()->getContentHolder()->getContentComponent(), canvas_of(floating));

    // The span: (-W/2, -H/2, vw + W, vh + H); the picture: half the
    // window's size in canvas units round the point, at twice the scale.
    qrect r{};
    patcherview_get_rect(harness.view(), &r);
    const std::vector<double> span = attr_floats(floating, "minimumviewspan");
    ASSERT_EQ(span.size(), 4u);
    // W and H are the lens's 200 by 200. A document view of 400 by 300 gives {-100, -100, 600,
    // 500}, and the margin of half a lens lets even the view's edge reach the middle of the lens.
    EXPECT_EQ(span, (std::vector<double>{-100, -100, r.width + 200, r.height + 200}));
    double cx = 0, cy = 0;
    patcherview_screen_to_canvas(harness.view(), at.x, at.y, &cx, &cy);
    const std::vector<double> shown = attr_floats(floating, "visiblecanvasrect");
    ASSERT_EQ(shown.size(), 4u);
    // At a scale of 2 the 200 pixels of the lens show 100 canvas units, so a point at x = 150
    // gives a left edge of 100. The tolerance of 1 allows for rounding to whole pixels.
    EXPECT_NEAR(shown[0], cx - 50, 1.0);
    EXPECT_NEAR(shown[1], cy - 50, 1.0);
    EXPECT_NEAR(shown[2], 100, 1.0);
    EXPECT_NEAR(shown[3], 100, 1.0);
    EXPECT_DOUBLE_EQ(patcherview_get_zoomfactor(floating), 2.0);

    // Onto the other window: its patcher, through a new floating view.
    move_to(*second(), middle_of(second_view_));
    EXPECT_EQ(lens()->getMagnifiedView(), second_view_);
    EXPECT_EQ(patcherview_get_patcher(lens()->getFloatingView()),
              jwind_getpatcher(second_window_));
}

TEST_F(Magnifier, ModeTwoOnlyWithOptionHeldOnTheServer) {
    magnifier_toggle();
    lens()->setTopLeftPosition(900, 40);
    // The first document is picked while mode one is still on, so that there is a magnified view
    // for mode two to keep.
    move_to(*harness.window(), middle_of(harness.view()));
    ASSERT_EQ(lens()->getMagnifiedView(), harness.view());
    lens()->setMode(PatcherMagnifierComponent::UnderCursorWithOption);

    move_to(*second(), middle_of(second_view_));
    EXPECT_EQ(lens()->getMagnifiedView(), harness.view()) << "no Option, no change";

    // Option pressed as the server reports it, its state in the events.
    harness.x_key(XK_Alt_L, true);
    // The point is 3 pixels off the previous one, which makes this a real move and not a repeat of
    // the same position.
    move_to(*second(), middle_of(second_view_) + juce::Point<int>(3, 3),
            juce::ModifierKeys(juce::ModifierKeys::altModifier));
    EXPECT_EQ(lens()->getMagnifiedView(), second_view_);
    // An X key event carries the modifiers as they were just before it, so the release still has
    // Mod1Mask set.
    harness.x_key(XK_Alt_L, false, Mod1Mask);
}

TEST_F(Magnifier, ModeThreeFollowsTheLensAsItIsDragged) {
    magnifier_toggle();
    lens()->setMode(PatcherMagnifierComponent::UnderMagnifier);
    // Half the lens's 200 pixels is taken off, which puts its centre and not its corner over the
    // middle of the view.
    lens()->setTopLeftPosition(middle_of(harness.view()) - juce::Point<int>(100, 100));
    settle();
    lens()->updateWithCurrentPosition();
    ASSERT_EQ(lens()->getMagnifiedView(), harness.view());

    // Press inside the lens and drag the window until its centre lies over
    // the other window; the pointer keeps to the screen as the window moves
    // under it.
    const juce::Point<int> start = lens()->getScreenBounds().getCentre();
    const juce::Point<int> offset = middle_of(second_view_) - start;
    auto at = [&](juce::Point<int> screen, bool down) {
        // The lens position is read afresh for each event, because the drag itself moves the
        // window. After the halfway step the same screen point has a different local position, and
        // a stored one would be wrong by the distance moved.
        pointer(*lens(), screen - lens()->getScreenPosition(), down);
    };
    at(start, false);
    at(start, true);
    // The drag goes in two steps, so the second is measured against a window that has already
    // moved once.
    at(start + offset / 2, true);
    at(start + offset, true);
    at(start + offset, false);
    EXPECT_EQ(lens()->getScreenBounds().getCentre(), middle_of(second_view_));
    EXPECT_EQ(lens()->getMagnifiedView(), second_view_);
}

TEST_F(Magnifier, LockPresentationAndSelectionsFollowBothWaysWithoutEcho) {
    magnifier_toggle();
    lens()->setTopLeftPosition(900, 40);
    move_to(*harness.window(), middle_of(harness.view()));
    object *floating = lens()->getFloatingView();
    ASSERT_NE(floating, nullptr);
    object *counter = counter_new();
    // Attached to the floating view, so only changes arriving at the copy are counted.
    ASSERT_EQ(object_attach_byptr(counter, floating), QERR_NONE);

    g_locked_notices = 0;
    patcherview_set_locked(harness.view(), 1);
    EXPECT_EQ(patcherview_get_locked(floating), 1);
    EXPECT_EQ(g_locked_notices, 1) << "the copy is not copied back and forth";
    patcherview_set_locked(floating, 0);
    EXPECT_EQ(patcherview_get_locked(harness.view()), 0);

    // Boxes selected in the lens are selected in the window.
    object *first = jpatcher_get_firstobject(harness.patcher());
    ASSERT_NE(first, nullptr);
    atom a;
    atom_setobj(&a, first);
    object_attr_setvalueof(floating, gensym("selectedboxes"), 1, &a);
    EXPECT_EQ(attr_objects(harness.view(), "selectedboxes"), std::vector<object *>{first});

    // Detached while both the counter and the floating view still exist; the fixture frees the
    // view only later.
    object_detach_byptr(counter, floating);
    object_free(counter);
}

TEST_F(Magnifier, HidingTheMagnifiedViewFreesTheFloatingViewAndDimsTheLens) {
    magnifier_toggle();
    lens()->setTopLeftPosition(900, 40);
    move_to(*harness.window(), middle_of(harness.view()));
    ASSERT_NE(lens()->getFloatingView(), nullptr);
    const juce::Colour live = snapshot().getPixelAt(100, 100);
    EXPECT_EQ(live.getAlpha(), 255) << "the patcher fills the lens";

    // Hiding the view is enough: no pointer move or update call follows before the lens is
    // checked.
    patcherview_set_visible(harness.view(), 0);
    EXPECT_EQ(lens()->getFloatingView(), nullptr);
    EXPECT_EQ(lens()->getMagnifiedView(), nullptr);
    EXPECT_EQ(object_attr_getobj(qor::magnifier_get(), gensym("floatingpatcherview")), nullptr);
    const juce::Colour dim = snapshot().getPixelAt(100, 100);
    // 0.4 of 255 is 102.
    EXPECT_NEAR(dim.getAlpha(), 102, 3) << "black at 0.4";
    EXPECT_LE(dim.getRed(), 2);
}

TEST_F(Magnifier, LayoutPixelsAndTheSettingsMenu) {
    magnifier_toggle();
    PatcherMagnifierComponent *m = lens();
    ASSERT_NE(m, nullptr);
    // The button spans 171 to 185 both ways, in the lower right corner where the handle lies.
    EXPECT_EQ(m->getSettingsButton()->getBounds(), juce::Rectangle<int>(171, 171, 14, 14));
    EXPECT_EQ(m->getLensPath().getBounds(), juce::Rectangle<float>(5, 5, 190, 190));
    EXPECT_TRUE(m->getHandlePath().contains(185, 185));
    EXPECT_FALSE(m->getHandlePath().contains(100, 100));
    // The circle has a radius of 95 round (100, 100), and (2, 2) is about 139 away from that
    // centre.
    EXPECT_FALSE(m->getContentHolder()->hitTest(2, 2)) << "only the lens reaches the view";
    EXPECT_TRUE(m->getContentHolder()->hitTest(100, 100));

    // A round window: the corner is clear, the rim in its colour, the
    // handle filled.
    const juce::Image shown = snapshot();
    EXPECT_EQ(shown.getPixelAt(1, 1).getAlpha(), 0);
    EXPECT_EQ(shown.getPixelAt(100, 5).getAlpha(), 255);
    EXPECT_EQ(shown.getPixelAt(180, 150).getAlpha(), 255) << "the handle wedge";

    // The menu: the three modes, the current one ticked; the third chosen.
    with_menu([&] {
        m->settingsButtonClicked();
        return 0;
    }, [](juce::Component &w) {
        // The first Down highlights the first entry, so three of them reach the third and Return
        // picks it.
        press_menu_keys(w, {juce::KeyPress::downKey, juce::KeyPress::downKey,
                            juce::KeyPress::downKey, juce::KeyPress::returnKey});
    });
    EXPECT_EQ(m->getMode(), PatcherMagnifierComponent::UnderMagnifier);
    EXPECT_FALSE(m->isMenuShowing());
}

} // namespace
