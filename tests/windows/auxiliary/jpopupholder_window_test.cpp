// Pop-overs of a patcher over a toolbar button of a document window on
// the test's own X server: placed under the button with the arrow at it,
// their frame and arrow read from the server; dismissed by a click of the
// hand outside only while modal; following the owner's window; growing
// in and shrinking out; a thinner border keeping the patcher still; and an
// owner freed while the pop-over shows is never called again (the
// sanitizer build catches a call into a freed one).
// The canvas and the pop-over before the fixture: the X headers it brings
// define None and KeyPress.
#include "windows/auxiliary/jpopupholder.h"
#include "windows/auxiliary/jpopupholder_component.h"
#include "windows/auxiliary/window_follower.h"
#include "patcherview/canvas/patcher_component.h"
#include "support/test_paths.h"

#include "tests/patcherview/canvas/document_window_toolbar_fixture.h"

#include "patcher/patchers/generated_patcher.h"
#include "support/atom_builders.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/dictionary.h"
#include "qor/geometry.h"
#include "qor/message.h"
#include "qor/patcher.h"
#include "qor/patcherview.h"

#include <cstdlib>
#include <initializer_list>

namespace qor::test {
namespace {

// The pixel checks tell filling from frame only by nearness to one of these two colours, so they
// must stay well apart from each other.
const juce::Colour kBackground(40, 160, 90);
const juce::Colour kBorder(230, 20, 20);

void put_atoms(dictionary *d, const char *key, std::initializer_list<atom> values) {
    dictionary_appendatoms(d, gensym(key), qlong(values.size()),
                           const_cast<atom *>(values.begin()));
}

// The components are written as fractions from 0 to 1 and the alpha is fixed at 1, so a
// translucent colour passed in comes out opaque.
void put_colour(dictionary *d, const char *key, juce::Colour c) {
    put_atoms(d, key, {F(c.getFloatRed()), F(c.getFloatGreen()), F(c.getFloatBlue()), F(1)});
}

// The loop run for a while, for what must not happen.
void pump_for(juce::uint32 ms) {
    const juce::uint32 end = juce::Time::getMillisecondCounter() + ms;
    // The condition looks only at the clock, so the events that arrive meanwhile are still handled
    // and an unwanted effect has time to appear.
    pump_until([end] { return juce::Time::getMillisecondCounter() >= end; });
}

// Flags and sizes alike travel as floating-point numbers, which is why make() can write them with
// one call.
struct Option {
    const char *key;
    double value;
};

// Each test calls make() to build the patcher, its view and the holder, then show() to put the
// pop-over on the screen. The patcher is the one object the fixture frees.
class ToolbarPopover : public ToolbarWindowTest {
protected:
    // The pop-over goes before the base fixture takes the document's window down. Hiding can leave
    // an animated proxy running on the desktop-wide animator after the pop-over itself is gone, so
    // the wait for the animator comes before the base's teardown. A test that has freed the
    // patcher must have set the pointer to null.
    void TearDown() override {
        if (popover_)
            object_free(popover_);
        auto &animator = juce::Desktop::getInstance().getAnimator();
        EXPECT_TRUE(pump_until([&] { return !animator.isAnimating(); }));
        ToolbarWindowTest::TearDown();
    }

    // A 160 × 90 patcher in a pop-over of the document's view, pointing at
    // its "newpatcher" button; the options after the palette's own.
    JPopupHolderComponent *make(std::initializer_list<Option> options, bool palette = true) {
        // The palette's settings are a button to point at, an arrow, a place inside the toolbar 3
        // away from it, a 2-pixel border with corners of 8 and following the owner. Without the
        // palette the holder gets the owner's view alone and keeps its own defaults.
        dictionary *settings = dictionary_new();
        put_atoms(settings, "defrect", {F(0), F(0), F(160), F(90)});
        // The same colour goes under all three keys, so the pixel checks do not depend on which of
        // them is used for drawing.
        for (const char *key : {"bgcolor", "locked_bgcolor", "editing_bgcolor"})
            put_colour(settings, key, kBackground);
        dictionary_appendlong(settings, gensym("toolbarvisible"), 0);
        popover_ = generated_patcher_new(settings);
        if (!popover_)
            return nullptr;
        jpatcher_set_locked(popover_, 1);
        dictionary *d = dictionary_new();
        atom o;
        atom_setobj(&o, harness.view());
        dictionary_appendatoms_flags(d, gensym("ownerview"), 1, &o, 1);
        if (palette) {
            dictionary_appendsym(d, gensym("toolbarcmd"), gensym("newpatcher"));
            put_colour(d, "bordercolor", kBorder);
            for (Option option : {Option{"drawarrow", 1}, Option{"positioninsidetoolbar", 1},
                                  Option{"toolbaroffset", 3}, Option{"borderthickness", 2},
                                  Option{"bordercornersize", 8}, Option{"followownerview", 1}})
                dictionary_appendfloat(d, gensym(option.key), option.value);
        }
        for (Option option : options) {
            // The entry is removed first so that the test's value takes the place of the palette's
            // under the same key, as when drawarrow 0 overrides the 1 written above.
            dictionary_deleteentry(d, gensym(option.key));
            dictionary_appendfloat(d, gensym(option.key), option.value);
        }
        atom a[3];
        atom_setobj(a, popover_);
        atom_setsym(a + 1, gensym("jpopupholder"));
        atom_setobj(a + 2, d);
        view_ =
            static_cast<object *>(object_new_typed(gensym("nobox"), gensym("patcherview"), 3, a));
        // Freed before the check below, so the dictionary also goes when no view could be made.
        object_free(d);
        if (!view_)
            return nullptr;
        // The answer comes back through the pointer. It starts as null so that a view without a
        // holder ends in a null result, which the tests assert on.
        object *w = nullptr;
        object_method(view_, gensym("getholder"), &w);
        holder_ = reinterpret_cast<t_jpopupholder *>(w);
        return holder_ ? holder_->p_component : nullptr;
    }
    bool show() {
        patcherview_set_visible(view_, 1);
        auto &animator = juce::Desktop::getInstance().getAnimator();
        // Showing alone is not enough: while the animation runs the bounds are still changing.
        // Painting is tried only once both conditions hold.
        return pump_until([&] { return popover().isShowing() && !animator.isAnimating(); }) &&
               harness.paint_now();
    }
    // Valid only after make() has answered a component, since the holder is followed without a
    // check.
    JPopupHolderComponent &popover() const { return *holder_->p_component; }
    juce::Rectangle<int> button() {
        // Toolbar 1 is the top one, as in the placement rules. The bounds are taken in screen
        // coordinates because the pop-over is a desktop window of its own and is compared with
        // them directly.
        return toolbar(1).getToolbarItemComponent(gensym("newpatcher"))->getScreenBounds();
    }
    // A press and release of the hand at a point of the screen.
    void hand_click(juce::Point<int> at) {
        // The pointer is moved first, because the button events carry no position.
        hand.input.move(at.x, at.y);
        hand.input.button(true);
        hand.input.button(false);
    }

    // A press at a point of the pop-over, a move by the offset and the
    // release, through its peer.
    void drag(JPopupHolderComponent &p, juce::Point<int> at, juce::Point<int> by) {
        // Assumes a pop-over that is on the desktop, as one without a peer cannot receive events.
        // The assertion leaves only this method, so the calling test goes on after it fails.
        juce::ComponentPeer *peer = p.getPeer();
        ASSERT_NE(peer, nullptr);
        const auto down = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier);
        const auto mouse = juce::MouseInputSource::InputSourceType::mouse;
        const float pressure = juce::MouseInputSource::defaultPressure;
        // The pause separates this press from an earlier one, so that the two are not counted as a
        // double click.
        harness.wait(400);
        peer->handleMouseEvent(mouse, at.toFloat(), down, pressure, 0.0f, harness.now());
        harness.wait(50);
        peer->handleMouseEvent(mouse, (at + by).toFloat(), down, pressure, 0.0f, harness.now());
        harness.wait(50);
        // The empty modifiers, with no button held, are what makes this event a release.
        peer->handleMouseEvent(mouse, (at + by).toFloat(), {}, pressure, 0.0f, harness.now());
    }

    FakeInputHolder hand;
    // These three are overwritten by each make(). The view and the holder are borrowed and must
    // not be used once the patcher is freed, so a test that makes a second pop-over frees the
    // first and sets this pointer to null.
    object *popover_ = nullptr;
    object *view_ = nullptr;
    t_jpopupholder *holder_ = nullptr;
};

TEST_F(ToolbarPopover, StartsFromItsDefaultsAndAnswersTheViewsMessages) {
    JPopupHolderComponent *p = make({}, false);
    ASSERT_NE(p, nullptr);
    auto number = [&](const char *name) { return object_attr_getfloat(holder_, gensym(name)); };
    const struct {
        const char *name;
        double value;
    } defaults[] = {{"autodismiss", 0},
                    {"followownerview", 0},
                    {"ignorekeypresses", 0},
                    {"positioninsidetoolbar", 0},
                    {"drawarrow", 0},
                    {"candragbackground", 0},
                    {"clickscreenshouldblockmouse", 0},
                    {"borderthickness", 3},
                    {"bordercornersize", 10},
                    {"toolbaroffset", 0},
                    {"animationtime", 0},
                    {"animationgrowpos", 0},
                    {"followedges", 5}};
    for (const auto &d : defaults)
        EXPECT_EQ(number(d.name), d.value) << d.name;
    EXPECT_EQ(object_attr_getsym(holder_, gensym("toolbarcmd")), gensym(""));
    EXPECT_EQ(object_attr_getobj(holder_, gensym("ownerview")), harness.view());
    EXPECT_EQ(p->borderColour, juce::Colours::darkgrey);
    EXPECT_EQ(p->arrowSize, 16);
    EXPECT_EQ(p->getArrowSide(), -1) << "no button asked for";
    // A call with no values must be refused and must leave the old thickness in place, which the
    // next line reads back.
    EXPECT_EQ(object_attr_setvalueof(holder_, gensym("borderthickness"), 0, nullptr), QERR_GENERIC);
    EXPECT_EQ(number("borderthickness"), 3);
    // The view's messages: the canvas inside the 3-pixel border.
    qrect r{};
    EXPECT_EQ(qlong(object_method(holder_, gensym("getrect"), &r)), -1);
    EXPECT_EQ(juce::Rectangle<double>(r.x, r.y, r.width, r.height),
              juce::Rectangle<double>(3, 3, 160, 90));
    // The rectangle is the canvas's, so the border is added outside it. The canvas runs from 100.5
    // to 220.5 and is widened to the whole pixels 100 to 221; 3 more on each side gives x 97 and
    // width 127. Down the other axis nothing is rounded: 200 - 3 = 197 and 80 + 6 = 86.
    const qrect to{100.5, 200, 120, 80};
    EXPECT_EQ(qlong(object_method(holder_, gensym("setrect"), &to)), -1);
    EXPECT_EQ(p->getBounds(), juce::Rectangle<int>(97, 197, 127, 86));
    EXPECT_EQ(qlong(object_method(holder_, gensym("paintsbackground"))), 1);
    // It starts at a value other than 0, so the 0 below proves that the message wrote its answer.
    // The focus pointer further down starts as the pop-over for the same reason.
    qlong help = 5;
    object_method(holder_, gensym("helpok"), &help);
    EXPECT_EQ(help, 0);
    juce::Component *focus = p;
    object_method(holder_, gensym("getdefaultfocuscomponent"), &focus);
    EXPECT_EQ(focus, nullptr) << "the pop-over never wants the keyboard";
    // Switching the attribute on creates the click screen at once, over the canvas but not over
    // the border.
    object_attr_setlong(holder_, gensym("clickscreenshouldblockmouse"), 1);
    ASSERT_NE(p->getClickScreen(), nullptr);
    EXPECT_EQ(p->getClickScreen()->getBounds(), p->getrect());
}

TEST_F(ToolbarPopover, UnderTheTopButtonItsArrowPointsAtItAndTheServerShowsTheFrame) {
    JPopupHolderComponent *p = make({{"autodismiss", 1}});
    ASSERT_NE(p, nullptr);
    const juce::Rectangle<int> b = button();
    ASSERT_FALSE(b.isEmpty());
    EXPECT_EQ(p->getArrowSide(), 0) << "inside the window under the top toolbar";
    EXPECT_EQ(p->getArrowTip(), juce::Point<int>(b.getCentreX(), b.getBottom()));
    EXPECT_EQ(p->getY(), b.getBottom() + 3);
    // The top is 2 of border plus 16 of arrow; the other sides have the border alone. The width is
    // then 160 + 2 + 2 = 164, and the height keeps the 32 that was added for placing.
    EXPECT_EQ(p->getBorderSize(), juce::BorderSize<int>(18, 2, 2, 2));
    EXPECT_EQ(p->getWidth(), 164) << "the arrow's 2 × 16 taken back across its axis";
    EXPECT_EQ(p->getHeight(), 94 + 32);
    ASSERT_TRUE(show());
    // The argument false asks whether it is modal at all, not whether it is the foremost modal
    // component. The modal state comes from autodismiss.
    EXPECT_TRUE(p->isCurrentlyModal(false));
    ASSERT_NE(p->getPeer(), nullptr);
    EXPECT_EQ(p->getPeer()->getStyleFlags() & juce::ComponentPeer::windowHasTitleBar, 0);

    const juce::Image seen = harness.pixels_of(*p);
    ASSERT_TRUE(seen.isValid()) << harness.failure();
    // The tip is in screen coordinates, while the picture starts at the pop-over's corner, so it
    // is converted before pixels are read.
    const int tx = p->getLocalPoint(nullptr, p->getArrowTip()).x;
    // Inside the arrow, 8 above the patcher: the background. Beside it and
    // in the rounded corners nothing is drawn where the screen shows what
    // lies beneath; where it cannot (no compositing window manager, as on
    // the test's own server) those places would show black, so the
    // pop-over fills them with its background instead.
    EXPECT_TRUE(toolbar_near(seen.getPixelAt(tx, 10), kBackground))
        << seen.getPixelAt(tx, 10).toDisplayString(true);
    const bool see_through = juce::Desktop::canUseSemiTransparentWindows();
    // The second and third points lie in rounded corners. The right one is at y 19 because the
    // frame's body starts 16 down, below the arrow, and its corner of 8 still curves there.
    for (juce::Point<int> empty :
         {juce::Point<int>(tx - 30, 10), juce::Point<int>(0, p->getHeight() - 1),
          juce::Point<int>(p->getWidth() - 1, 19)}) {
        const juce::Colour c = seen.getPixelAt(empty.x, empty.y);
        // The first point can fall left of the picture: if the tip is 11 from the left edge, as
        // beside a button 24 wide, it is at -19 and has no pixel to judge.
        if (!seen.getBounds().contains(empty))
            continue;
        if (see_through)
            EXPECT_FALSE(toolbar_near(c, kBackground) || toolbar_near(c, kBorder)) << empty.toString();
        else
            EXPECT_TRUE(toolbar_near(c, kBackground) || toolbar_near(c, kBorder))
                << empty.toString() << " " << c.toDisplayString(true);
    }
    // Column 1 is inside the 2-pixel left border, and row 60 is well below the arrow and the
    // corner. The row used next, two up from the bottom, is inside the bottom border in the same
    // way.
    EXPECT_TRUE(toolbar_near(seen.getPixelAt(1, 60), kBorder))
        << seen.getPixelAt(1, 60).toDisplayString(true);
    EXPECT_TRUE(toolbar_near(seen.getPixelAt(80, p->getHeight() - 2), kBorder));
}

TEST_F(ToolbarPopover, AClickOutsideClosesItOnlyWhenItDismissesItself) {
    for (int autodismiss : {0, 1}) {
        SCOPED_TRACE(autodismiss);
        JPopupHolderComponent *p = make({{"autodismiss", double(autodismiss)}});
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(show());
        EXPECT_EQ(p->isCurrentlyModal(false), autodismiss == 1);
        // Taken before the click, because the rectangle saved in the patcher on closing is
        // compared with it. What is saved is the whole pop-over, border and arrow included.
        const juce::Rectangle<int> shown = p->getBounds();
        // A spot of the document's canvas well away from the pop-over.
        const juce::Rectangle<int> canvas = harness.canvas()->getScreenBounds();
        hand_click({canvas.getRight() - 10, canvas.getBottom() - 10});
        if (autodismiss) {
            EXPECT_TRUE(pump_until([&] { return !p->isVisible(); }));
            EXPECT_FALSE(p->isOnDesktop());
            EXPECT_FALSE(p->isCurrentlyModal(false));
            EXPECT_EQ(patcherview_get_visible(view_), 0) << "the view is hidden with it";
            qrect saved{};
            jpatcher_get_defrect(popover_, &saved);
            EXPECT_EQ(
                juce::Rectangle<double>(saved.x, saved.y, saved.width, saved.height).toNearestInt(),
                shown);
        } else {
            // Nothing signals that a click was ignored, so the loop runs for 200 ms before the
            // pop-over is checked.
            pump_for(200);
            EXPECT_TRUE(p->isShowing());
            EXPECT_EQ(patcherview_get_visible(view_), 1);
        }
        // Freed inside the loop so that the next pass starts afresh; the null keeps the teardown
        // from freeing it again.
        object_free(popover_);
        popover_ = nullptr;
    }
}

TEST_F(ToolbarPopover, FollowsTheOwnersWindowAndHidesWithIt) {
    JPopupHolderComponent *p = make({});
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(show());
    ASSERT_NE(p->getFollower(), nullptr);
    EXPECT_EQ(p->getFollower()->getFollowed(), harness.window());
    // 5 is left plus top, so the pop-over keeps its distance to the window's top left corner.
    EXPECT_EQ(p->getFollower()->getEdges(), 5);
    const juce::Point<int> before = p->getPosition();
    harness.window()->setTopLeftPosition(harness.window()->getPosition() +
                                         juce::Point<int>(30, 20));
    // Nothing pumps the loop between the two moves, so following has to happen within the call
    // that moves the window. Hiding and showing below are held to the same.
    EXPECT_EQ(p->getPosition(), before + juce::Point<int>(30, 20));
    harness.window()->setVisible(false);
    EXPECT_FALSE(p->isVisible());
    harness.window()->setVisible(true);
    EXPECT_TRUE(p->isVisible());
    // Around a change of the window's rectangle the follower stands aside.
    object_method(holder_, gensym("willsetwindowrect"));
    EXPECT_EQ(p->getFollower(), nullptr);
    object_method(holder_, gensym("didsetwindowrect"));
    // The follower is made anew by the second message, so a pointer kept from before the change
    // must not be used.
    EXPECT_NE(p->getFollower(), nullptr);
}

TEST_F(ToolbarPopover, GrowsInAndShrinksOutFromTheChosenEdge) {
    JPopupHolderComponent *p = make({{"animationtime", 120}, {"animationgrowpos", 1}});
    ASSERT_NE(p, nullptr);
    // Read before showing, since the animation starts by shrinking these bounds to a strip.
    const juce::Rectangle<int> target = p->getBounds();
    patcherview_set_visible(view_, 1);
    auto &animator = juce::Desktop::getInstance().getAnimator();
    EXPECT_TRUE(animator.isAnimating(p));
    // Checked without pumping, while the first step is still in place: growing from edge 1 starts
    // one pixel high and at full width.
    EXPECT_LT(p->getHeight(), target.getHeight()) << "starts from the top edge";
    EXPECT_EQ(p->getWidth(), target.getWidth());
    ASSERT_TRUE(pump_until([&] { return !animator.isAnimating(); }));
    EXPECT_EQ(p->getBounds(), target);
    patcherview_set_visible(view_, 0);
    EXPECT_FALSE(p->isVisible()) << "a proxy shows the shrinking";
    // Asked without a component, because the one being animated is now the proxy and not the
    // pop-over.
    EXPECT_TRUE(animator.isAnimating());
    ASSERT_TRUE(pump_until([&] { return !animator.isAnimating(); }));
    EXPECT_FALSE(p->isOnDesktop());
}

TEST_F(ToolbarPopover, AThinnerBorderLeavesThePatcherWhereItWas) {
    JPopupHolderComponent *p = make({{"drawarrow", 0}, {"borderthickness", 3}});
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(show());
    const juce::Rectangle<int> outer = p->getBounds();
    const juce::Rectangle<int> patcher = p->getPatcherComponent()->getScreenBounds();
    object_attr_setfloat(holder_, gensym("borderthickness"), 1);
    // Each side loses 3 - 1 = 2, so the outside moves inwards: 160 + 6 = 166 wide becomes 162. The
    // patcher inside must not shift on the screen.
    EXPECT_EQ(p->getBounds(), outer.reduced(2));
    EXPECT_EQ(p->getPatcherComponent()->getScreenBounds(), patcher);
    EXPECT_EQ(object_attr_getfloat(holder_, gensym("borderthickness")), 1);
}

TEST_F(ToolbarPopover, DraggingThePatchersBackgroundMovesItOnlyWhenAllowed) {
    for (int allowed : {0, 1}) {
        SCOPED_TRACE(allowed);
        JPopupHolderComponent *p = make({{"candragbackground", double(allowed)}});
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(show());
        const juce::Point<int> before = p->getPosition();
        // The press is on the canvas's centre, where this patcher has nothing but background.
        drag(*p, p->getrect().getCentre(), {20, 10});
        EXPECT_EQ(p->getPosition(), allowed ? before + juce::Point<int>(20, 10) : before);
        object_free(popover_);
        popover_ = nullptr;
    }
}

TEST_F(ToolbarPopover, AnOwnerFreedWhileItShowsIsNeverCalledAgain) {
    JPopupHolderComponent *p = make({{"candragbackground", 1}});
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(show());
    ASSERT_NE(p->getFollower(), nullptr);
    // Opening another document closes the owner's: its view and window go,
    // and the pop-over is hidden with the window.
    ASSERT_TRUE(
        harness.open(std::string(QOR_TESTS_PATCHERVIEW_DIR) + "/fixtures/toolbar_window.qorpat"))
        << harness.failure();
    // The pop-over outlives its owner because its own patcher holds it. Its link to the owner must
    // read as null from here on, and the follower stays but has nothing to follow.
    EXPECT_EQ(p->getOwnerView(), nullptr);
    EXPECT_EQ(p->getFollower()->getFollowed(), nullptr);
    EXPECT_FALSE(p->isVisible());
    // Showing, placing, following and hiding go on without it.
    object_method(holder_, gensym("vis"), nullptr);
    ASSERT_TRUE(pump_until([&] { return p->isShowing(); }));
    const juce::Point<int> before = p->getPosition();
    p->positionNearToolbarButton();
    EXPECT_EQ(p->getPosition(), before) << "no button to point at";
    object_method(holder_, gensym("willsetwindowrect"));
    object_method(holder_, gensym("didsetwindowrect"));
    ASSERT_NE(p->getFollower(), nullptr) << "kept while nothing is followed";
    EXPECT_EQ(p->getFollower()->getFollowed(), nullptr);
    // Repainting and running the loop give delayed work, such as painting, a chance to reach for
    // the owner.
    p->repaint();
    pump_for(50);
    // No animation time is set, so hiding takes effect within this call.
    patcherview_set_visible(view_, 0);
    EXPECT_FALSE(p->isVisible());
}

} // namespace
} // namespace qor::test
