// The handles a selection brings: sizing handles of a selected box by the
// display and the box's grow flags, never stacked, sized and placed on the
// border's middle line, their cursors, pixels and presses; and the end
// handles of a selected patch line along its path, hit only inside their
// circle, kept while dragged.
#include "tests/patcherview/components/patchline_component_fixture.h"

#include "patcherview/components/box_sizing_component.h"
#include "patcherview/components/patchline_handle_component.h"
#include "patcherview/components/selected_component_set.h"
#include "patcherview/view/view_hooks.h"

#include "boxes/lines/patchline_shape.h"

#include "runtime/application/documents/document_hooks.h"
#include "runtime/startup/startup_internal.h"

#include "qor/jgraphics.h"
#include "qor/patcherview.h"
#include "qor/preferences.h"

#include <set>
#include <utility>

namespace {

using namespace qor::test;
using Handles = std::set<std::pair<int, int>>; // (mode, position)

// Builds a mouse event by hand, with no modifiers, no drag and the same time for press and event.
// The position is (at, at) within c, which is both the receiver and the originator. Tests pass 0
// clicks for hovering and 1 for a press.
juce::MouseEvent event_on(juce::Component *c, float at, int clicks) {
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {at, at}, {}, 0.0f,
                            0.0f, 0.0f, 0.0f, 0.0f, c, c, now, {at, at}, now, clicks, false);
}

// Starts each test with one shown box, not yet selected, whose outline runs from (100, 50) to
// (160, 80). The expected handle positions below are worked out from these numbers.
class SizingHandles : public BoxComponentTest {
protected:
    void SetUp() override {
        BoxComponentTest::SetUp();
        box_ = painted(100, 50, 60, 30);
        c_ = show(&box_->b.b_ob);
    }
    // Being a set, the result merges two handles with equal mode and position. Stacked handles
    // only show in handle_count(), so a check for duplicates needs both.
    Handles handles() {
        Handles out;
        for (const auto &h : canvas()->getBoxSizingComponents())
            if (h->getBoxComponent() == c_)
                out.insert({h->getMode(), h->getPosition()});
        return out;
    }
    size_t handle_count() { return canvas()->getBoxSizingComponents().size(); }
    // Looks a handle up by where it sits, which can differ from the mode it works in. The canvas
    // owns the result, so the pointer must not be used once the handle is gone. Null means that no
    // handle sits there.
    BoxSizingComponent *handle_at(int position) {
        for (const auto &h : canvas()->getBoxSizingComponents())
            if (h->getPosition() == position)
                return h.get();
        return nullptr;
    }
    PaintedBox *box_ = nullptr;
    BoxComponent *c_ = nullptr;
};

TEST_F(SizingHandles, TheDisplayAndGrowFlagsChooseTheHandles) {
    // Even numbers are corners, 3 and 7 the right and left sides, 1 and 5 the top and bottom
    // edges. A pair such as {7, 0} is a handle sitting at corner 0 that resizes like side 7.
    const Handles corners{{0, 0}, {2, 2}, {4, 4}, {6, 6}};
    const Handles sides{{3, 3}, {7, 7}}, ends{{1, 1}, {5, 5}};
    Handles all = corners;
    all.insert(sides.begin(), sides.end());
    all.insert(ends.begin(), ends.end());
    // Without a grow flag the patching display still puts handles at the four corners, but they
    // only move the left or right edge. In presentation, growboth alone brings all eight, while
    // adding growy takes the two side handles away again and leaves six.
    const struct {
        bool presentation, growy, growboth;
        Handles want;
    } cases[] = {
        {false, false, false, {{7, 0}, {3, 2}, {3, 4}, {7, 6}}},
        {false, true, false, corners},
        {false, false, true, corners},
        {true, false, false, sides},
        {true, true, false, corners},
        {true, true, true,
         [&] {
             Handles h = corners;
             h.insert(ends.begin(), ends.end());
             return h;
         }()},
        {true, false, true, all},
    };
    // Makes the box part of the presentation too, so that it can be shown and selected in both
    // displays.
    box_->b.b_presentation = 1;
    canvas()->getBoxSelection()->addToSelection(c_);
    for (const auto &k : cases) {
        box_->b.b_growy = k.growy;
        box_->b.b_growboth = k.growboth;
        patcherview_setpresentation(reinterpret_cast<patcherview *>(v_), k.presentation);
        // The box stays selected throughout, so this call is what rebuilds the handles after the
        // flags and the display change.
        canvas()->updateSelectedBoxesForView();
        canvas()->updateSelectedBoxesForView(); // again: nothing stacks
        EXPECT_EQ(handles(), k.want) << k.presentation << k.growy << k.growboth;
        EXPECT_EQ(handle_count(), k.want.size()) << "one set of handles";
    }
    canvas()->getBoxSelection()->deselect(c_);
    EXPECT_EQ(handle_count(), 0u);
}

TEST_F(SizingHandles, SizeAndPlaceFollowZoomAndBorder) {
    // Sizes are in canvas units. 10 units at zoom 0.2 and 8 units at zoom 0.25 both come to 2
    // screen pixels, which fits a constant 8 that grows only when it would look smaller than that.
    for (auto [z, side] : {std::pair{0.2, 10.0}, {0.25, 8.0}, {1.0, 8.0}, {4.0, 8.0}}) {
        zoom(z);
        EXPECT_DOUBLE_EQ(BoxSizingComponent::getSquareSizeForBox(c_), side) << z;
    }
    zoom(1.0);
    // The border is 2 wide: each handle is centred 1 unit inside the
    // box's outline, at its corner or the middle of its edge.
    const struct {
        SizingMode position;
        double cx, cy;
    } cases[] = {{SIZING_TOPLEFT, 101, 51},     {SIZING_TOP, 130, 51},
                 {SIZING_TOPRIGHT, 159, 51},    {SIZING_RIGHT, 159, 65},
                 {SIZING_BOTTOMRIGHT, 159, 79}, {SIZING_BOTTOM, 130, 79},
                 {SIZING_BOTTOMLEFT, 101, 79},  {SIZING_LEFT, 101, 65}};
    // Adding half the size turns the bounds back into a centre: the top-left handle starts at x
    // 97, and 97 + 4 gives 101.
    for (const auto &k : cases) {
        double x, y, w, h;
        BoxSizingComponent::getBoundsCanvasRelativeForBox(c_, k.position, x, y, w, h);
        EXPECT_DOUBLE_EQ(w, 8);
        EXPECT_DOUBLE_EQ(h, 8);
        EXPECT_DOUBLE_EQ(x + w / 2, k.cx) << k.position;
        EXPECT_DOUBLE_EQ(y + h / 2, k.cy) << k.position;
    }
}

TEST_F(SizingHandles, HandlesFollowTheBoxAndShowItsCursorAndTakeNoFocus) {
    canvas()->getBoxSelection()->addToSelection(c_);
    BoxSizingComponent *h = handle_at(SIZING_BOTTOMRIGHT);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->getParentComponent(), canvas()->getHideWhenDraggingLayer());
    EXPECT_FALSE(h->getWantsKeyboardFocus());
    const juce::Rectangle<int> before = h->getBounds();
    // The same size at a place 30 further right and 20 further down, so the handle must shift by
    // just that much.
    const qrect moved{130, 70, 60, 30};
    jbox_set_patching_rect(&box_->b.b_ob, &moved);
    // Setting the rectangle changes the box; this call brings the component, and its handle with
    // it, to the new place.
    c_->updateComponentBounds();
    EXPECT_EQ(h->getBounds(), before.translated(30, 20));
    using C = juce::MouseCursor;
    // Opposite corners share a cursor because they resize along the same diagonal.
    const struct {
        SizingMode mode;
        C::StandardCursorType cursor;
    } cursors[] = {{SIZING_TOPLEFT, C::BottomRightCornerResizeCursor},
                   {SIZING_BOTTOMRIGHT, C::BottomRightCornerResizeCursor},
                   {SIZING_TOPRIGHT, C::BottomLeftCornerResizeCursor},
                   {SIZING_BOTTOMLEFT, C::BottomLeftCornerResizeCursor},
                   {SIZING_TOP, C::UpDownResizeCursor},
                   {SIZING_BOTTOM, C::UpDownResizeCursor},
                   {SIZING_LEFT, C::LeftRightResizeCursor},
                   {SIZING_RIGHT, C::LeftRightResizeCursor}};
    for (const auto &k : cursors)
        EXPECT_EQ(BoxSizingComponent::cursorForMode(k.mode), k.cursor) << k.mode;
    EXPECT_TRUE(h->getMouseCursor() == C::LeftRightResizeCursor)
        << "a box of fixed height: the corner moves its right edge";
}

TEST_F(SizingHandles, APressReachesTheCanvasAsASizingHitWithTheHandlesMode) {
    canvas()->getBoxSelection()->addToSelection(c_);
    BoxSizingComponent *h = handle_at(SIZING_BOTTOMRIGHT);
    ASSERT_NE(h, nullptr);
    const juce::MouseEvent e = event_on(h, 2.0f, 1);
    h->mouseDown(e);
    EXPECT_EQ(canvas()->getPressHit(), 4);
    // This box has no grow flag, so the handle at the bottom right corner works in the mode of the
    // right side. Comparing with getMode() would catch a canvas that was given the position
    // instead.
    EXPECT_EQ(canvas()->getSizingMode(), int(h->getMode()));
    // The canvas records the box as pressed, not the handle that took the press.
    EXPECT_EQ(canvas()->getPressedComponent(), c_);
    h->mouseUp(e);
    EXPECT_EQ(canvas()->getSizingMode(), int(SIZING_NONE));
    EXPECT_EQ(canvas()->getPressedComponent(), nullptr);
}

TEST_F(SizingHandles, EnteringAHandleShowsTheGrowClueWhileLayoutBubblesAreOn) {
    // Static, so that the hook lambdas below can reach it without a capture. It outlives the test
    // body, hence the clear() before use.
    static std::vector<std::string> clues;
    clues.clear();
    // Puts the hooks back on leaving the test, also when a failed ASSERT returns early.
    struct Restore {
        qor::DocumentHooks saved = qor::document_hooks();
        ~Restore() { qor::document_hooks() = saved; }
    } restore;
    qor::document_hooks().clue_writemessage = [](const char *section, const char *entry) {
        clues.push_back(std::string(section) + "/" + entry);
    };
    qor::document_hooks().clue_clear = [] { clues.push_back("clear"); };
    canvas()->getBoxSelection()->addToSelection(c_);
    BoxSizingComponent *h = handle_at(SIZING_TOPLEFT);
    const juce::MouseEvent e = event_on(h, 2.0f, 0);
    // The preference lives on the application object.
    ASSERT_NE(qor::application_object_init(), nullptr);
    // Remembered because the preference outlives this test; the last line sets it back.
    const qlong was = preferences_getlong("layoutbubbles");
    ASSERT_EQ(preferences_setlong("layoutbubbles", 0), QERR_NONE);
    h->mouseEnter(e);
    h->mouseExit(e);
    ASSERT_EQ(preferences_setlong("layoutbubbles", 1), QERR_NONE);
    h->mouseEnter(e);
    h->mouseExit(e);
    // Three entries from four calls: with the preference off, entering writes nothing but leaving
    // still clears; with it on, entering writes the clue and leaving clears it.
    EXPECT_EQ(clues, (std::vector<std::string>{"clear", "jpatcher/growbox", "clear"}));
    preferences_setlong("layoutbubbles", was);
}

TEST_F(SizingHandles, AHandleIsWhiteOverTheBoxStrokedBlack) {
    // Patching display: the top-left corner handle, centred at (101, 51);
    // presentation: the left side handle, centred at (101, 65).
    for (auto [presentation, cy] : {std::pair{false, 51.0}, {true, 65.0}}) {
        box_->b.b_presentation = presentation;
        patcherview_setpresentation(reinterpret_cast<patcherview *>(v_), presentation);
        canvas()->getBoxSelection()->addToSelection(c_);
        const juce::Image with = shot();
        // Hiding the handles instead of deselecting the box keeps the selection as it was, so the
        // two shots differ only by the handles.
        for (const auto &h : canvas()->getBoxSizingComponents())
            h->setVisible(false);
        const juce::Image without = shot();
        // Samples the middle and two points on a slant through the inside, such as (99, 50) and
        // (103, 52), all clear of the outline.
        for (double dx : {0.0, -2.0, 2.0}) {
            const juce::Colour under = at(without, 101 + dx, cy + dx / 2);
            EXPECT_COLOUR(at(with, 101 + dx, cy + dx / 2), over(under, juce::Colours::white, 0.7))
                << presentation << " " << dx;
        }
        // The outline runs along the handle's left column, 4 units out.
        // The fill covers half of that column.
        const juce::Colour inside = over(at(without, 97, cy), juce::Colours::white, 0.35);
        EXPECT_COLOUR(at(with, 97, cy),
                      over(inside, juce::Colours::black, presentation ? 1.0 : 0.5))
            << presentation;
        // Deselecting before the next pass lets the handles be built afresh for the other display.
        canvas()->getBoxSelection()->deselect(c_);
    }
}

// ---- patch-line handles ----

class LineHandles : public PatchlineComponentTest {
protected:
    // The line runs straight down from (150.5, 220.5) for length units.
    void line_of_length(double length) {
        // Places the lower box so that its inlet lies under the outlet: the inlet is 9.5 right of
        // the box's left edge and 0.5 below its top. Length 20 puts the top at 240 and the line's
        // end at 240.5.
        const qrect r{141, 220.5 + length - 0.5, 60, 22};
        jbox_set_patching_rect(to_, &r);
        show_line(line_);
    }
    // Adding the component to the line selection is what creates its handles.
    PatchlineComponent *selected() {
        PatchlineComponent *c = show_line(line_);
        canvas()->getLineSelection()->addToSelection(c);
        return c;
    }
};

TEST_F(LineHandles, TheHandlesLieAlongThePathOrUprightOnAShortLine) {
    // Each handle is 6 units long and starts c units in from its end of the line. On the 20 unit
    // line c is 3.6, so the outlet handle runs from 220.5 + 3.6 = 224.1 to 230.1. On shorter lines
    // c is (length - 12) / 2, which makes the two meet in the middle; at length 2 that would be
    // -5, so the limit of -3 applies and they overlap.
    const struct {
        double length;
        float out_from, out_to, in_from, in_to; // y of the segments
    } cases[] = {
        {20, 224.1f, 230.1f, 230.9f, 236.9f}, // 3.6 to 9.6 and 10.4 to 16.4 along
        {10, 219.5f, 225.5f, 225.5f, 231.5f}, // c = -1: upright, 1 unit past each end
        {16, 222.5f, 228.5f, 228.5f, 234.5f}, // c = 2: 2 to 8 and 8 to 14 along
        {2, 217.5f, 223.5f, 219.5f, 225.5f},  // c stops at -3
    };
    for (const auto &k : cases) {
        line_of_length(k.length);
        // Confirms that moving the box gave the intended path before positions are derived from
        // its length.
        ASSERT_NEAR(jgraphics_path_getlength(jpatchline_getpath(line_)), k.length, 1e-6);
        PatchlineComponent *c = selected();
        ASSERT_EQ(c->getHandles().size(), 2);
        // The order is fixed: outlet handle first, inlet handle second.
        PatchlineHandleComponent *out = c->getHandles()[0], *in = c->getHandles()[1];
        EXPECT_TRUE(out->getIsOnOutletSide());
        EXPECT_FALSE(in->getIsOnOutletSide());
        for (auto [h, from, to] :
             {std::tuple{out, k.out_from, k.out_to}, {in, k.in_from, k.in_to}}) {
            double x, y, w, hh;
            h->getBoundsCanvasRelative(x, y, w, hh);
            EXPECT_NEAR(h->getSegment().getStartY(), from, 1e-3) << k.length;
            EXPECT_NEAR(h->getSegment().getEndY(), to, 1e-3) << k.length;
            EXPECT_FLOAT_EQ(h->getSegment().getStartX(), 150.5f);
            // Half of the 6 unit segment lies on either side of the centre. The bounds are 12
            // wide, leaving 6 units to the left and right of the line.
            EXPECT_NEAR(h->getCentre().y, from + 3, 1e-3);
            EXPECT_DOUBLE_EQ(w, 12);
            EXPECT_DOUBLE_EQ(x, 150.5 - 6);
        }
        EXPECT_EQ(out->getBox(), from_);
        EXPECT_EQ(out->getIndex(), 1);
        EXPECT_EQ(in->getBox(), to_);
        EXPECT_EQ(in->getIndex(), 0);
        // Without this the next length would start with the line still selected.
        canvas()->getLineSelection()->deselect(c);
        EXPECT_EQ(c->getHandles().size(), 0);
    }
    // The offset jumps instead of growing smoothly: 17.3 gives (17.3 - 12) / 2 = 2.65, but at 17.4
    // it is already the full 3.6. Length 0 would give -6 and stops at -3.
    for (auto [length, c] : {std::pair{17.4, 3.6}, {17.3, 2.65}, {0.0, -3.0}, {100.0, 3.6}})
        EXPECT_NEAR(PatchlineHandleComponent::endOffsetForLength(length), c, 1e-9);
}

TEST_F(LineHandles, OnlyTheCircleIsHit) {
    line_of_length(20);
    PatchlineHandleComponent *h = selected()->getHandles()[0];
    const juce::Point<float> centre = h->getCentre(); // (150.5, 227.1)
    // The points at distances 0, 2 and 2.4 hit, while 4 and about 4.24 miss. The last point is
    // about 7.07 away and misses although it lies inside the handle's bounds, which reach 6 units
    // from the centre.
    for (auto [dx, dy, hit] : {std::tuple{0.0, 0.0, true},
                               {2.0, 0.0, true},
                               {0.0, -2.4, true},
                               {4.0, 0.0, false},
                               {3.0, 3.0, false},
                               {-5.0, -5.0, false}}) {
        int x = 0, y = 0;
        canvas()->canvasToComponentPosition(h, centre.x + dx, centre.y + dy, x, y);
        EXPECT_EQ(h->hitTest(x, y), hit) << dx << "," << dy;
    }
}

TEST_F(LineHandles, DeselectingKeepsOnlyTheHandleBeingDragged) {
    line_of_length(20);
    PatchlineComponent *c = selected();
    PatchlineHandleComponent *dragged = c->getHandles()[1];
    const juce::MouseEvent e = event_on(dragged, 6.0f, 0);
    // Entering makes this the canvas's active handle, and that is what spares it when the line is
    // deselected.
    dragged->mouseEnter(e);
    EXPECT_EQ(canvas()->getActivePatchlineHandleComponent(), dragged);
    canvas()->getLineSelection()->deselect(c);
    ASSERT_EQ(c->getHandles().size(), 1);
    // The outlet handle is gone, so the kept one has moved from index 1 to index 0.
    EXPECT_EQ(c->getHandles()[0], dragged);
    // Leaving clears the active handle but does not remove the kept one, which is why selecting
    // again ends with three.
    dragged->mouseExit(e);
    EXPECT_EQ(canvas()->getActivePatchlineHandleComponent(), nullptr);
    canvas()->getLineSelection()->addToSelection(c);
    EXPECT_EQ(c->getHandles().size(), 3) << "a new pair beside the kept one";
}

TEST_F(LineHandles, OptionShowsTheCopyingCursor) {
    line_of_length(20);
    PatchlineHandleComponent *h = selected()->getHandles()[0];
    // The current modifiers are shared by the whole process, so they are saved here and put back
    // at the end for later tests.
    const juce::ModifierKeys was = juce::ModifierKeys::currentModifiers;
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys(juce::ModifierKeys::altModifier);
    // The cursor is refreshed after each change of modifiers, covering both the switch to the
    // copying cursor and the way back.
    h->updateMouseCursor();
    EXPECT_TRUE(h->getMouseCursor() == PatchlineHandleComponent::copyingCursor());
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
    h->updateMouseCursor();
    EXPECT_TRUE(h->getMouseCursor() == juce::MouseCursor::NormalCursor);
    juce::ModifierKeys::currentModifiers = was;
}

TEST_F(LineHandles, TheOutletHandleIsLightGreenAndTheInletHandleRed) {
    line_of_length(40);
    PatchlineComponent *c = selected();
    PatchlineHandleComponent *out = c->getHandles()[0], *in = c->getHandles()[1];
    for (auto [h, fill] : {std::pair{out, juce::Colours::lightgreen}, {in, juce::Colours::red}}) {
        const juce::Point<float> centre = h->getCentre();
        // A margin of 0 makes the shot a single pixel, taken 1 unit right of the centre and so
        // inside the circle.
        const juce::Image with = shot_around(centre.x + 1.0, centre.y, 0);
        // Only this handle is hidden, so the second shot shows what lies beneath it, including
        // anything the line paints there.
        h->setVisible(false);
        const juce::Image without = shot_around(centre.x + 1.0, centre.y, 0);
        h->setVisible(true);
        // The fill is blended at 0.3 over that pixel: under the red handle a green value of 200
        // would drop to 140.
        EXPECT_COLOUR(with.getPixelAt(0, 0), over(without.getPixelAt(0, 0), fill, 0.3));
    }
}

} // namespace
