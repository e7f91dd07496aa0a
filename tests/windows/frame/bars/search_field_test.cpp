// The search field and its helpers: where the inner editor stands with
// and without the icons, when the clear button shows and what a press on
// it does, the click-only focus of the unfocused editor, and the pointer
// hider's one hide and its thresholds.
#include "windows/frame/bars/clearable_text_editor.h"
#include "windows/frame/bars/close_button.h"
#include "windows/frame/bars/mouse_hider.h"
#include "windows/frame/bars/underlined_button.h"
#include "windows/frame/bars/unfocused_text_editor.h"

#include "frame_test_support.h"

#include "patcherview/view/view_hooks.h"
#include "platform/x11/cursor_visibility.h"

#include <string>
#include <vector>

namespace qor::test {
namespace {

using SearchField = FrameComponentTest;

// Each icon that is switched on takes 18 units from its own side, and the editor gets what lies
// between: 200 - 18 - 18 = 164. In a field too narrow for both, the magnifier is served first and
// the editor's width stops at 0 instead of going negative: at width 10 the magnifier takes all 10,
// so the editor starts at x 10.
TEST_F(SearchField, TheInnerEditorLeavesRoomForTheIcons) {
    const struct {
        int width;
        bool glass, clear;
        juce::Rectangle<int> editor;
    } cases[] = {
        {200, false, false, {0, 0, 200, 22}},
        {200, true, false, {18, 0, 182, 22}},
        {200, false, true, {0, 0, 182, 22}},
        {200, true, true, {18, 0, 164, 22}},
        {20, true, true, {18, 0, 0, 22}}, // the magnifier 18, the clear button 2
        {10, true, true, {10, 0, 0, 22}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        ClearableTextEditor field(false);
        field.setHasMagnifyingGlass(c.glass);
        field.setHasClearButton(c.clear);
        field.setSize(c.width, 22);
        EXPECT_EQ(field.getEditor()->getBounds(), c.editor);
    }
}

// Counts the change messages, so that a clearing the listeners were not told of can be told from
// one they were.
struct Heard : juce::TextEditor::Listener {
    int changes = 0;
    void textEditorTextChanged(juce::TextEditor &) override { changes++; }
};

TEST_F(SearchField, TheClearButtonShowsWithTextAndEmptiesItOnARelease) {
    ClearableTextEditor field(false);
    field.setSize(200, 22);
    Heard heard;
    field.getEditor()->addListener(&heard);
    // Switching the button on is not enough to show it: the field is still empty here, and the
    // button follows the text.
    field.setHasClearButton(true);
    EXPECT_FALSE(field.isClearButtonShown());
    field.getEditor()->setText("a", true);
    // JUCE posts the text change as a message and does not call the listeners at once, so the
    // queue has to run before the result is checked.
    deliver();
    EXPECT_TRUE(field.isClearButtonShown());
    field.getEditor()->setText("", true);
    deliver();
    EXPECT_FALSE(field.isClearButtonShown());

    field.getEditor()->setText("abc", true);
    deliver();
    // The texts set above were counted too; the presses below start from zero.
    heard.changes = 0;
    // The hit area: x 182..193, y 5..16 for 200 x 22.
    const struct {
        // The press and the release must both land in the hit area. Both of its ends count, so
        // (182, 5) and (193, 16) clear the text, while 181, 194 and y 17 lie just outside. Sliding
        // in from outside or out before the release leaves the text alone.
        float downX, downY, upX, upY;
        bool cleared;
    } presses[] = {
        {182, 5, 190, 10, true},   {181, 10, 190, 10, false}, {193, 16, 193, 16, true},
        {194, 10, 194, 10, false}, {190, 17, 190, 10, false}, {190, 10, 150, 10, false},
        {190, 10, 190, 4, false},
    };
    for (const auto &p : presses) {
        SCOPED_TRACE(std::to_string(p.downX) + "," + std::to_string(p.downY) + " -> " +
                     std::to_string(p.upX) + "," + std::to_string(p.upY));
        // Refilled without a message, so that the one change counted after the release can only be
        // the clearing.
        field.getEditor()->setText("abc", false);
        field.mouseDown(mouse_at(field, p.downX, p.downY));
        field.mouseUp(mouse_at(field, p.upX, p.upY));
        deliver();
        EXPECT_EQ(field.getEditor()->getText().isEmpty(), p.cleared);
        EXPECT_EQ(heard.changes, p.cleared ? 1 : 0); // the listeners see the clearing
        heard.changes = 0;
    }
    // The listener is declared after the field and so is destroyed before it; the editor must not
    // be left with a pointer to it.
    field.getEditor()->removeListener(&heard);
}

TEST_F(SearchField, PaintsTheDiscAndCrossOfTheClearButton) {
    ClearableTextEditor field(false);
    field.setBackgroundColour(juce::Colours::white);
    field.setMagnifyingGlassColour(juce::Colour(0, 0, 200));
    field.setHasClearButton(true);
    // No change message is sent or delivered here, so the button has to be painted from the text
    // itself.
    field.getEditor()->setText("abc", false);
    field.setSize(200, 22);
    const juce::Image shot = field.createComponentSnapshot(field.getLocalBounds());
    // Disc at (182, 5), 12 across, centre (188, 11); the cross's arm ends
    // 3 from the centre, so (188, 7) is disc and the centre is the cross.
    EXPECT_TRUE(near(shot.getPixelAt(188, 6), juce::Colour(0, 0, 200), 40));
    // Two to the right of the centre, on its own row, lies between the diagonal arms of the cross.
    EXPECT_GT(shot.getPixelAt(190, 11).getBlue(), 150);
    // The disc's colour has no red at all, so red at this pixel can only come from the cross drawn
    // over it.
    EXPECT_GT(shot.getPixelAt(187, 10).getRed(), 90); // the white cross over blue
    EXPECT_TRUE(near(shot.getPixelAt(100, 11), juce::Colours::white, 1));
}

TEST_F(SearchField, TheUnfocusedEditorStopsWantingTheFocusWhenItLosesIt) {
    UnfocusedTextEditor editor;
    EXPECT_FALSE(editor.getWantsKeyboardFocus());
    ClearableTextEditor unfocused(true), plain(false);
    // The constructor's flag picks the kind of inner editor: true gives the one that refuses the
    // keyboard focus until it is clicked, false an ordinary one.
    EXPECT_NE(dynamic_cast<UnfocusedTextEditor *>(unfocused.getEditor()), nullptr);
    EXPECT_EQ(dynamic_cast<UnfocusedTextEditor *>(plain.getEditor()), nullptr);
    EXPECT_TRUE(plain.getEditor()->getWantsKeyboardFocus());
    editor.setWantsKeyboardFocus(true); // as a click leaves it
    // Called directly, since no window is there to move the focus. Wanting the focus has to end
    // with losing it, or the editor would go on taking it after a single click.
    editor.focusLost(juce::Component::focusChangedByMouseClick);
    EXPECT_FALSE(editor.getWantsKeyboardFocus());
}

// The pointer's own count tells how many hides wait for a show.
TEST_F(SearchField, ThePointerHidesOnceAndComesBackBeyondThreeUnitsOrOnAPress) {
    MouseHider *hider = MouseHider::getInstance();
    ASSERT_EQ(hider, MouseHider::getInstance());
    // The count belongs to the whole process, so the checks compare with its value at the start
    // and not with zero.
    const int before = platform::cursor_hidden_count();
    juce::Component where;
    where.setBounds(0, 0, 400, 400);
    // The hider measures from where the pointer really is. The component stands at the origin
    // without a parent, so its coordinates are also screen coordinates.
    const juce::Point<float> at = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition();

    ASSERT_NE(view_hooks().pointer_hide_until_moved, nullptr);
    view_hooks().pointer_hide_until_moved();
    // A second request while hidden must not raise the count, or the single show that follows
    // would leave the pointer hidden.
    hider->hideUntilMouseMoves();
    EXPECT_TRUE(hider->isHidden());
    EXPECT_EQ(platform::cursor_hidden_count(), before + 1);
    hider->mouseMove(mouse_at(where, at.x + 3.0f, at.y));
    EXPECT_TRUE(hider->isHidden());
    // Distance is taken from the point of hiding, not from the last move: this is 3 from there but
    // about 4.2 from the previous position, and the pointer stays hidden. Exactly 3 is still
    // within the limit; 3.1 is beyond it.
    hider->mouseMove(mouse_at(where, at.x, at.y - 3.0f));
    EXPECT_TRUE(hider->isHidden());
    hider->mouseMove(mouse_at(where, at.x + 3.1f, at.y));
    EXPECT_FALSE(hider->isHidden());
    EXPECT_EQ(platform::cursor_hidden_count(), before);

    // Both events come at the very point of hiding, so it is the press or the drag that shows the
    // pointer, not the distance.
    for (bool drag : {false, true}) {
        hider->hideUntilMouseMoves();
        if (drag)
            hider->mouseDrag(mouse_at(where, at.x, at.y, true));
        else
            hider->mouseDown(mouse_at(where, at.x, at.y));
        EXPECT_FALSE(hider->isHidden());
        EXPECT_EQ(platform::cursor_hidden_count(), before);
    }

    hider->hideUntilMouseMoves();
    delete hider; // as at shut-down: the pointer comes back
    EXPECT_EQ(platform::cursor_hidden_count(), before);
    // The instance is made again on demand after a delete. The old pointer is dead by now, so the
    // new one is fetched and deleted through getInstance().
    EXPECT_NE(MouseHider::getInstance(), nullptr);
    delete MouseHider::getInstance();
}

struct Clicks : juce::Button::Listener {
    int clicks = 0;
    void buttonClicked(juce::Button *) override { clicks++; }
};

TEST_F(SearchField, TheSmallButtonsTellTheirListenersAndKeepNoFocus) {
    UnderlinedButton link("Select All", juce::URL());
    CloseButton close("Done");
    Clicks heard;
    link.addListener(&heard);
    close.addListener(&heard);
    // JUCE posts a triggered click as a message, so neither listener call has happened until
    // deliver() runs.
    link.triggerClick();
    close.triggerClick();
    deliver();
    EXPECT_EQ(heard.clicks, 2);
    EXPECT_FALSE(close.getWantsKeyboardFocus());
    EXPECT_FALSE(close.getMouseClickGrabsKeyboardFocus());
    EXPECT_FALSE(close.isBroughtToFrontOnMouseClick());

    // Drawn in the theme's colours whatever it is offered.
    close.setSize(20, 20);
    close.setColours(juce::Colours::red, juce::Colours::red, juce::Colours::red);
    const juce::Image shot = close.createComponentSnapshot(close.getLocalBounds());
    // Above the cross, which starts at y 6, so this pixel shows the button's face alone; the red
    // offered above must not appear in it.
    EXPECT_TRUE(near(shot.getPixelAt(10, 3), frame_colour("toolbar_enabled_off"), 2));
    EXPECT_EQ(shot.getPixelAt(0, 0).getAlpha(), 0);
    // The cross from (6, 6) to (14, 14).
    EXPECT_GT(shot.getPixelAt(9, 9).getRed(), 120);
}

} // namespace
} // namespace qor::test
