// Completion as the user meets it in a real window: keys typed into a new
// object box through the window's peer open the pop-up under the box,
// fill the best name in, the arrows move the selected row and Tab takes
// it; the pop-up's own window shows striped rows and the selected row in
// the theme's colours.
#include "patcherview/canvas/patcher_component.h"
#include "support/test_paths.h"
#include "patcherview/components/box_component.h"
#include "patcherview/text/auto_completion_component.h"
#include "patcherview/text/hierarchical_list_box.h"
#include "patcherview/text/textfield_component.h"
#include "patcherview/text/textfield_text_editor.h"
#include "patcherview/view/patcherview_newobject.h"
#include "styles/colors/jcolor.h"
#include "support/document_window_harness.h"
#include "support/test_theme.h"
#include "support/window_settle.h"
#include "tests/patcherview/text/fake_completion.h"

#include "qor/class.h"
#include "qor/patcherview.h"

#include <gtest/gtest.h>

namespace {

using namespace qor::test;
using juce::KeyPress;

std::string fixture(const char *name) {
    return std::string(QOR_TESTS_PATCHERVIEW_DIR) + "/fixtures/" + name;
}

// The completion object of the running test. It is global because the class method below is a
// plain function with no way to reach the fixture.
object *g_completion = nullptr;
void *newobj_autocompletion(object *) { return g_completion; }

// Channels are 0 to 255. The same table defines the colours in SetUp and supplies the expected
// ones in the pixel checks, so the two cannot drift apart.
const ThemeColour completion_theme[] = {
    {"refbar_stripe2", 200, 230, 200},      {"inspector_background", 250, 250, 250},
    {"inspector_selectedrow", 60, 110, 220}, {"toolbar_background_active", 230, 230, 120},
    {"toolbar_enabled_off", 20, 20, 20},     {"inspector_header_background", 210, 210, 225},
    {"inspector_headerline", 150, 150, 150}, {"qorwindow_posttext", 40, 40, 40},
};

class DocumentWindowCompletion : public ::testing::Test {
protected:
    void SetUp() override {
        if (harness.no_display())
            GTEST_SKIP() << harness.failure();
        ASSERT_TRUE(harness.ready()) << harness.failure();
        ASSERT_TRUE(harness.open(fixture("drawn_document.qorpat"))) << harness.failure();
        ASSERT_EQ(patcherview_get_locked(harness.view()), 0);
        for (const ThemeColour &c : completion_theme) {
            // The added half puts each channel in the middle of its byte's step: 200 becomes 200.5
            // / 255, about 0.786, which turns back into 200 even when the conversion truncates.
            const jrgba rgba = {(c.r + 0.5) / 255.0, (c.g + 0.5) / 255.0, (c.b + 0.5) / 255.0, 1.0};
            jcolor_new(gensym(c.name), &rgba, &rgba, 1, nullptr, nullptr);
        }
        // The object box's own completion object comes later; this one
        // answers from the test's tables.
        qorclass *newobj = class_findbyname(gensym("box"), gensym("newobj"));
        ASSERT_NE(newobj, nullptr);
        // Read before the next call replaces it, since TearDown needs the class's own method to
        // put back. The replacement acts on the class, so it reaches every object box in the
        // process.
        own_completion = class_method(newobj, gensym("autocompletion"));
        class_addmethod(newobj, qor::as_method(newobj_autocompletion), "autocompletion", ATOM_CANT, 0);
        // The tables are shared by the process, so they start empty here. Four of the names begin
        // with "me" and "line" does not, which gives the pop-up four rows.
        completion_tables() = CompletionTables{};
        completion_tables().names = {"metro", "mean", "message", "meter~", "line"};
        g_completion = fake_completion_new();
        // The remembered size outlives a pop-up. Without this, the 420 x 240 left by the resizing
        // test could replace the 350 x 140 the other one expects.
        AutoCompletionComponent::forgetRememberedSize();
    }
    // GoogleTest calls this even when SetUp skipped or failed part way, so both the completion
    // object and the saved method may still be null.
    void TearDown() override {
        g_completion_free();
        // Later tests of the process meet the box's own completion.
        if (own_completion)
            class_addmethod(class_findbyname(gensym("box"), gensym("newobj")), own_completion,
                            "autocompletion", ATOM_CANT, 0);
    }
    void g_completion_free() {
        if (g_completion)
            object_free(g_completion);
        // The class method hands out this pointer, so it must not go on naming a freed object.
        g_completion = nullptr;
    }
    // Keys as the window hands them on, then the editor's deferred
    // change notices, then the painting.
    void type(const KeyPress &k) {
        harness.key(k);
        // The condition does the work: each call dispatches one pending message, and the pumping
        // ends when none is left. Passing true makes the call return on an empty queue instead of
        // waiting.
        pump_until([] { return !juce::dispatchNextMessageOnSystemQueue(true); });
    }
    void type(const std::string &text) {
        // The key code is the capital and the text character is the letter as typed, so "m" is
        // sent as code 'M' with text 'm'. Each letter is settled before the next is sent.
        for (char ch : text)
            type(KeyPress(juce::CharacterFunctions::toUpperCase(juce::juce_wchar(ch)), 0, ch));
    }
    // Looked up afresh at each call; null before the box is made or while it has no component or
    // text field.
    TextfieldComponent *field() const {
        BoxComponent *c = box ? harness.canvas()->boxComponentFromBox(box) : nullptr;
        return c ? c->getTextfieldComponent() : nullptr;
    }
    AutoCompletionComponent *popup() const { return field() ? field()->getAutoCompletion() : nullptr; }
    // Samples the middle of a 20 pixel row: row 2 is read at y 50. The default x of 300 lies well
    // right of the short names and inside the 350 width.
    juce::Colour pixel(const juce::Image &image, int row, int x = 300) const {
        return image.getPixelAt(x, row * 20 + 10);
    }

    DocumentWindowHarness harness;
    object *box = nullptr;
    method own_completion = nullptr;
};

TEST_F(DocumentWindowCompletion, TypingShowsStripedRowsUnderTheBoxAndArrowsAndTabChooseOne) {
    box = patcherview_newobjectbox(harness.view(), 60, 200);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(field(), nullptr);
    TextfieldTextEditor *editor = field()->getEditor();
    ASSERT_NE(editor, nullptr);
    // Keys given to the window's peer go to the focused component, so the typing below depends on
    // this.
    ASSERT_TRUE(editor->hasKeyboardFocus(true));

    type("me");
    AutoCompletionComponent *p = popup();
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->isOnDesktop());
    EXPECT_EQ(editor->getText(), "metro");
    // Two letters were typed, so the filled-in "tro" covers positions 2 to 5.
    EXPECT_EQ(editor->getHighlightedRegion(), juce::Range<int>(2, 5)) << "the added letters selected";
    EXPECT_TRUE(editor->hasKeyboardFocus(true)) << "the pop-up never takes the focus";

    // Under the editor, 350 wide, seven rows high at least, and the Done
    // button in the bottom border.
    const juce::Rectangle<int> under = editor->getScreenBounds();
    EXPECT_EQ(p->getScreenPosition().x, under.getX());
    EXPECT_GE(p->getScreenPosition().y, under.getBottom());
    ASSERT_NE(p->getContentComponent(), nullptr);
    EXPECT_EQ(p->getContentComponent()->getWidth(), 350);
    // Seven rows of 20, although only four names match.
    EXPECT_EQ(p->getContentComponent()->getHeight(), 140);
    EXPECT_EQ(p->getDoneButton()->getBounds(), juce::Rectangle<int>(7, p->getHeight() - 15, 12, 12));

    const juce::Image shown = harness.pixels_of(*p);
    ASSERT_TRUE(shown.isValid());
    const juce::Colour stripe = theme_colour_in(completion_theme, "refbar_stripe2");
    const juce::Colour plain = theme_colour_in(completion_theme, "inspector_background");
    const juce::Colour chosen = theme_colour_in(completion_theme, "inspector_selectedrow");
    const juce::Colour below = theme_colour_in(completion_theme, "toolbar_background_active");
    EXPECT_TRUE(near_rgb(pixel(shown, 0), chosen, 3)) << "the filled name's row is selected";
    EXPECT_TRUE(near_rgb(pixel(shown, 1), plain, 3));
    EXPECT_TRUE(near_rgb(pixel(shown, 2), stripe, 3));
    EXPECT_TRUE(near_rgb(pixel(shown, 3), plain, 3));
    // Four rows end at y 80 and this samples y 110, still inside the 140 high list.
    EXPECT_TRUE(near_rgb(pixel(shown, 5), below, 3)) << "no rows below the fourth";
    // Some dark text is drawn in the first row.
    bool text = false;
    // One dark pixel is enough. The selected row's blue channel of 220 gives a brightness of about
    // 0.86, so the row's fill cannot pass for text.
    for (int x = 36; x < 100 && !text; x++)
        for (int y = 4; y < 16 && !text; y++)
            text = shown.getPixelAt(x, y).getBrightness() < 0.3f;
    EXPECT_TRUE(text) << "the name is drawn";

    type(KeyPress(KeyPress::downKey));
    type(KeyPress(KeyPress::downKey));
    // Two steps down from row 0, past "mean" to "message"; the editor's text follows the
    // selection.
    EXPECT_EQ(p->getListBox()->getSelectedRow(), 2);
    EXPECT_EQ(editor->getText(), "message");
    const juce::Image moved = harness.pixels_of(*p);
    EXPECT_TRUE(near_rgb(pixel(moved, 0), stripe, 3)) << "row 0 striped again";
    EXPECT_TRUE(near_rgb(pixel(moved, 2), chosen, 3)) << "row 2 selected";

    type(KeyPress(KeyPress::tabKey, 0, '\t'));
    EXPECT_EQ(editor->getText(), "message");
    EXPECT_EQ(editor->getCaretPosition(), 7) << "Tab takes the name";
    EXPECT_TRUE(field()->isEditing());

    // Return commits the box with the chosen name.
    type(KeyPress(KeyPress::returnKey, 0, '\r'));
    // Also null once the box has no text field, so this holds whether or not the field outlives
    // the commit.
    EXPECT_EQ(popup(), nullptr);
}

TEST_F(DocumentWindowCompletion, AResizedPopUpGivesEveryLaterOneItsSize) {
    box = patcherview_newobjectbox(harness.view(), 60, 200);
    ASSERT_NE(box, nullptr);
    type("me");
    AutoCompletionComponent *p = popup();
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->isOnDesktop());
    EXPECT_EQ(AutoCompletionComponent::rememberedSize(), juce::Point<int>(0, 0)) << "its own sizing is not kept";
    p->setSize(420, 260); // as the corner resizer does
    // What is remembered is the content's size: the full width, and the height less the 20 pixels
    // of border.
    EXPECT_EQ(AutoCompletionComponent::rememberedSize(), juce::Point<int>(420, 240));
    type(KeyPress(KeyPress::escapeKey));
    // The pop-up leaves the desktop but is not deleted: the same pointer is used again below.
    EXPECT_FALSE(p->isOnDesktop());
    // With everything selected, the "m" replaces the old text instead of being added to it.
    field()->getEditor()->selectAll();
    type("m");
    ASSERT_TRUE(p->isOnDesktop());
    EXPECT_EQ(p->getContentComponent()->getWidth(), 420);
    EXPECT_EQ(p->getContentComponent()->getHeight(), 240);
}

} // namespace
