// The hover feedback of the canvas: inlet, outlet and box highlights, the
// assistance delay and its clue, the patch line under the pointer with
// its resize cursor, driven by the mouse-near state as the target search
// sets it; the overlays' geometry and timing on the test's own clock.
#include "support/held_keys.h"
#include "tests/patcherview/canvas/canvas_fixture.h"

#include "patcherview/canvas/assistance_component.h"
#include "patcherview/canvas/patcher_content_component.h"
#include "patcherview/components/box_component.h"
#include "patcherview/components/patchline_component.h"
#include "patcherview/overlays/alignment_guide_component.h"
#include "patcherview/overlays/palette_target_component.h"
#include "patcherview/overlays/patchline_deleter_component.h"
#include "patcherview/overlays/tinge_component.h"
#include "windows/clue/clue_window.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/jbox.h"
#include "qor/patcher.h"
#include "qor/patchline.h"

#include <string>

namespace {

using namespace qor::test;

// Sets the canvas's mouse-near state directly, with a hit code, a component and an index, and
// reads back what the box and line components, the clue and the cursor make of it. The overlays
// are made through the canvas or built on it, and their timer callbacks and mouse handlers are
// called by hand, so no test waits for real time. Tests that set the near state finish by setting
// it to nothing, which also takes the highlight or cursor away.
class Feedback : public CanvasTest {
protected:
    BoxComponent *component(TestBox *t) { return canvas()->boxComponentFromBox(&t->b.b_ob); }
    // Looks through the tools layer's children by type, so a test can count the overlays really
    // attached there, apart from what the canvas's own getters report.
    template <class T> std::vector<T *> in_tools() {
        std::vector<T *> found;
        for (juce::Component *c : canvas()->getToolsLayer()->getChildren())
            if (auto *x = dynamic_cast<T *>(c))
                found.push_back(x);
        return found;
    }
};

TEST_F(Feedback, InletsOutletsAndBoxesLightUnderThePointerButNotWithCommand) {
    TestBox *a = ready(40, 40, 60, 20), *b = ready(40, 120, 60, 20);
    line(p_, a, 1, b, 0);
    BoxComponent *c = component(a);
    ASSERT_NE(c, nullptr);
    // Code 3 with index 1 means the second outlet of this box; below, code 1 is the box's body, 2
    // an inlet and 0 nothing at all.
    canvas()->updateMouseNearParameters(3, c, 1);
    EXPECT_EQ(c->getHilitedOutlet(), 1);
    EXPECT_STREQ(qor::jclue_current().headline, "connect");
    EXPECT_STREQ(qor::jclue_current().text, "Click and drag to connect from the outlet");
    // Moving from the outlet to the body must undo the first highlight as well as set the new one:
    // -1 stands for no outlet lit.
    canvas()->updateMouseNearParameters(1, c, 0);
    EXPECT_EQ(c->getHilitedOutlet(), -1);
    EXPECT_TRUE(c->getPointerOver());
    EXPECT_STREQ(qor::jclue_current().text, "") << "leaving the outlet clears the clue";
    canvas()->updateMouseNearParameters(0, nullptr, 0);
    EXPECT_FALSE(c->getPointerOver());
    {
        // Command counts as held only inside this block, so the last call after it runs with the
        // keys back as they were.
        HeldKeys command(juce::ModifierKeys::commandModifier);
        canvas()->updateMouseNearParameters(2, component(b), 0);
        EXPECT_EQ(component(b)->getHilitedInlet(), -1);
        canvas()->updateMouseNearParameters(1, component(b), 0);
        EXPECT_FALSE(component(b)->getPointerOver());
    }
    canvas()->updateMouseNearParameters(0, nullptr, 0);
}

TEST_F(Feedback, AMiddleSegmentTakesTheResizeCursorOfItsDirection) {
    TestBox *a = ready(40, 40, 60, 20), *b = ready(200, 160, 60, 20);
    object *l = line(p_, a, 0, b, 0);
    PatchlineComponent *lc = canvas()->lineComponentFromLine(l);
    ASSERT_NE(lc, nullptr);
    // Three bend points, as x, y pairs, give a line four segments, numbered 0 to 3 from the
    // outlet. Segment 1 runs between the first two points: (45, 100) to (205, 100) is horizontal,
    // so it moves up and down. Segments 0 and 3 end at an outlet or inlet and leave the cursor
    // alone.
    const struct {
        const char *what;
        double points[6];
        long segment;
        juce::MouseCursor::StandardCursorType want;
    } cases[] = {
        {"horizontal middle", {45, 100, 205, 100, 205, 150}, 1, juce::MouseCursor::UpDownResizeCursor},
        {"vertical middle", {45, 100, 45, 130, 205, 150}, 1, juce::MouseCursor::LeftRightResizeCursor},
        {"slanted middle", {45, 100, 120, 130, 205, 150}, 1,
         juce::MouseCursor::UpDownLeftRightResizeCursor},
        {"first segment: no change", {45, 100, 205, 100, 205, 150}, 0,
         juce::MouseCursor::NormalCursor},
        {"last segment: no change", {45, 100, 205, 100, 205, 150}, 3,
         juce::MouseCursor::NormalCursor},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        atom points[6];
        for (int i = 0; i < 6; i++)
            atom_setfloat(points + i, k.points[i]);
        object_attr_setvalueof(l, gensym("midpoints"), 6, points);
        // The index is the segment under the pointer, and the midpoints must be stored before this
        // call because the segment's direction comes from them.
        canvas()->updateMouseNearParameters(5, lc, k.segment);
        EXPECT_TRUE(lc->getMouseIsOver());
        EXPECT_EQ(canvas()->getContentComponent()->getMouseCursor(), juce::MouseCursor(k.want));
        // Leaving the line brings the normal cursor back, so a row that expects no change can't
        // pass or fail on what the row before it left.
        canvas()->updateMouseNearParameters(0, nullptr, 0);
        EXPECT_FALSE(lc->getMouseIsOver());
        EXPECT_EQ(canvas()->getContentComponent()->getMouseCursor(),
                  juce::MouseCursor(juce::MouseCursor::NormalCursor));
    }
}

TEST_F(Feedback, GuidesAreAtLeastOneUnitAcross) {
    // The rows are a horizontal guide, a single point and a vertical one drawn upwards. The last,
    // from (5, 90) to (5, 40), must start at y 40 with height 50 and have its zero width raised to
    // 1.
    const struct {
        juce::Point<double> from, to;
        double w, h;
    } cases[] = {{{10, 20}, {60, 20}, 50, 1}, {{30, 30}, {30, 30}, 1, 1}, {{5, 90}, {5, 40}, 1, 50}};
    for (const auto &k : cases) {
        // Building the guide attaches it to the tools layer; being a local, it is destroyed at the
        // end of the row, before the next one is made.
        AlignmentGuideComponent g(canvas(), k.from, k.to);
        double x, y, w, h;
        g.getBoundsCanvasRelative(x, y, w, h);
        EXPECT_DOUBLE_EQ(x, std::min(k.from.x, k.to.x));
        EXPECT_DOUBLE_EQ(y, std::min(k.from.y, k.to.y));
        EXPECT_DOUBLE_EQ(w, k.w);
        EXPECT_DOUBLE_EQ(h, k.h);
        EXPECT_EQ(g.getParentComponent(), canvas()->getToolsLayer());
    }
}

TEST_F(Feedback, AFlashHoldsThenFadesAwayAndAKeptTingeStays) {
    qrect area{50, 50, 40, 20};
    auto *flash = static_cast<TingeComponent *>(canvas()->tinge(&area, true, false, false, false));
    auto *kept = static_cast<TingeComponent *>(canvas()->tinge(&area, false, false, false, true));
    ASSERT_NE(flash, nullptr);
    double x, y, w, h;
    // The tinge reaches 4 units beyond the area on either side: x is 50 - 4 = 46 and the width 40
    // + 2 * 4 = 48.
    flash->getBoundsCanvasRelative(x, y, w, h);
    EXPECT_DOUBLE_EQ(x, 46);
    EXPECT_DOUBLE_EQ(w, 48);
    EXPECT_EQ(flash->getTimerInterval(), 2500);
    EXPECT_FALSE(kept->isTimerRunning());
    EXPECT_EQ(canvas()->getTinges().size(), 2u);
    flash->timerCallback(); // the hold is over: fading begins
    EXPECT_TRUE(flash->isFading());
    EXPECT_EQ(flash->getTimerInterval(), 100);
    // Starts at 1 to count the callback that began the fade, so the expected 10 means nine more
    // calls in the loop. The limit of 20 ends the loop if the tinge never goes.
    int ticks = 1;
    while (canvas()->getTinges().size() == 2u && ticks < 20) {
        flash->timerCallback();
        ticks++;
    }
    EXPECT_EQ(ticks, 10) << "about nine steps of 0.05 from 0.5";
    // The flash has left the canvas's list, so its pointer must not be used from here on; only the
    // kept tinge remains, both in the list and in the tools layer.
    EXPECT_EQ(canvas()->getTinges(), std::vector<juce::Component *>{kept});
    EXPECT_EQ(in_tools<TingeComponent>().size(), 1u);
}

TEST_F(Feedback, ThePaletteTargetPulsesAndTheDisableScreenCoversTheCanvas) {
    canvas()->showTarget(30, 40);
    auto *t = dynamic_cast<PaletteTargetComponent *>(canvas()->getPaletteTarget());
    ASSERT_NE(t, nullptr);
    std::vector<double> seen;
    // Fourteen ticks are enough for the pulse to touch both ends of its range, so the extremes can
    // be compared exactly instead of the value at a given tick.
    for (int i = 0; i < 14; i++) {
        t->timerCallback();
        seen.push_back(t->getPulseAlpha());
    }
    EXPECT_NEAR(*std::max_element(seen.begin(), seen.end()), 0.8, 1e-9);
    EXPECT_NEAR(*std::min_element(seen.begin(), seen.end()), 0.2, 1e-9);
    canvas()->showTarget(60, 40); // replaced, never two
    EXPECT_EQ(in_tools<PaletteTargetComponent>().size(), 1u);
    canvas()->hideTarget();
    EXPECT_TRUE(in_tools<PaletteTargetComponent>().empty());

    canvas()->setPatcherDisabled(true);
    juce::Component *screen = canvas()->getDisableScreen();
    ASSERT_NE(screen, nullptr);
    // Resized while the screen is up, to show that it follows the canvas and not just the size it
    // was created with.
    canvas()->setSize(500, 420);
    EXPECT_EQ(screen->getBounds(), canvas()->getLocalBounds());
    bool self = false, children = false;
    screen->getInterceptsMouseClicks(self, children);
    EXPECT_TRUE(self) << "it takes every click";
    // The last child is the frontmost one, so the screen lies above the boxes and lines and gets
    // their clicks.
    EXPECT_EQ(canvas()->getChildComponent(canvas()->getNumChildComponents() - 1), screen);
    canvas()->setPatcherDisabled(false);
    EXPECT_EQ(canvas()->getDisableScreen(), nullptr);
}

TEST_F(Feedback, ReleasingOnTheDeleterRemovesItsLine) {
    TestBox *a = ready(40, 40, 60, 20), *b = ready(40, 120, 60, 20);
    object *l = line(p_, a, 0, b, 0);
    PatchlineComponent *lc = canvas()->lineComponentFromLine(l);
    ASSERT_NE(lc, nullptr);
    auto *deleter = new PatchlineDeleterComponent(canvas(), lc, 60, 80);
    canvas()->addAndMakeVisible(deleter);
    const juce::Time now = juce::Time::getCurrentTime();
    // One event serves for press and release: it lies at (3, 3) in the deleter's own coordinates,
    // with no modifiers, one click and no drag.
    const juce::MouseEvent e(juce::Desktop::getInstance().getMainMouseSource(), {3, 3}, {}, 0, 0, 0,
                             0, 0, deleter, deleter, now, {3, 3}, now, 1, false);
    deleter->mouseDown(e);
    EXPECT_TRUE(deleter->isPressed());
    deleter->mouseUp(e);
    // Both sides are checked: the patcher has no line left, and the canvas has dropped the
    // component that drew it. The line and its component are gone by now, so neither pointer may
    // be used again.
    EXPECT_EQ(jpatcher_get_firstline(p_), nullptr);
    EXPECT_EQ(canvas()->getNumPatchlineComponents(), 0);
}

} // namespace
