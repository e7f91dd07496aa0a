// The text editor's additions: a listener hears every new selection at
// once, a subclass follows every change of the text synchronously, and a
// whole text can be replaced through the subclass's insertion without
// leaving anything to undo.
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include "support/toolkit_application.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace juce {
// Drives a TextEditor subclass directly, without a window, and checks the order and number of its
// callbacks. Editor is its own listener and keeps text changes, insertions and selections in
// separate records, which the tests clear or compare between steps. The fixture brings up the
// toolkit before the editor and starts each test from "hello world" with the caret at 0. Text
// changes reach the listener only once deliver() has run the message queue, while selections and
// the subclass's overrides are checked without it.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace {

struct Editor : juce::TextEditor, juce::TextEditor::Listener {
    std::vector<std::string> heard; // in the order things happened
    std::vector<std::string> inserted;
    int selections = 0;

    Editor() { addListener(this); }
    // The Listener base is destroyed before the TextEditor base, so the editor must drop its
    // pointer to it first.
    ~Editor() override { removeListener(this); }

    void textChanged() override {
        // Recorded ahead of the base call, so this entry precedes whatever the base sets off.
        heard.push_back("changed " + getText().toStdString());
        juce::TextEditor::textChanged();
    }
    void insertTextAtCaret(const juce::String &text) override {
        inserted.push_back(text.toStdString());
        juce::TextEditor::insertTextAtCaret(text);
    }
    void textEditorTextChanged(juce::TextEditor &) override { heard.push_back("listener"); }
    void textEditorSelectionChanged(juce::TextEditor &) override { selections++; }
};

class JuceTextEditor : public ::testing::Test {
protected:
    void SetUp() override {
        qor::test::act_as_application();
        gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
        editor = std::make_unique<Editor>();
        editor->setBounds(0, 0, 300, 30);
        editor->setText("hello world", false);
        editor->setCaretPosition(0);
        // Placing the caret may itself count as a selection change, so counting starts from here.
        editor->selections = 0;
    }
    void TearDown() override {
        // A component has to be destroyed while the toolkit is still up, hence the editor before
        // gui.
        editor.reset();
        gui.reset();
        qor::test::stop_acting_as_application();
    }
    // The listener's text-change callback arrives through the message queue.
    void deliver() {
        // With true the call returns at once when nothing is pending, which ends the loop; the cap
        // of 100 keeps it finite if messages keep causing more.
        for (int i = 0; i < 100 && juce::dispatchNextMessageOnSystemQueue(true); i++) {
        }
    }
    // The press point stays at x = 2 in each event, so a drag to x = 60 still names the place
    // where mouseDown landed.
    juce::MouseEvent pointer(float x, bool dragged) {
        const auto now = juce::Time::getCurrentTime();
        return {juce::Desktop::getInstance().getMainMouseSource(),
                {x, 15.0f},
                juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier),
                0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                editor.get(), editor.get(), now, {2.0f, 15.0f}, now, 1, dragged};
    }
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
    std::unique_ptr<Editor> editor;
};

TEST_F(JuceTextEditor, EveryNewSelectionIsHeardOnceAndAtOnce) {
    Editor &e = *editor;
    e.setHighlightedRegion({0, 5});
    EXPECT_EQ(e.selections, 1);
    e.setHighlightedRegion({0, 5});
    EXPECT_EQ(e.selections, 1) << "the same selection again is no change";

    e.setCaretPosition(0);
    // Collapsing the selection above may have been counted too, so the key press is measured from
    // here.
    const int before = e.selections;
    ASSERT_TRUE(e.keyPressed(juce::KeyPress(juce::KeyPress::rightKey,
                                            juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ(e.selections, before + 1);
    EXPECT_EQ(e.getHighlightedRegion(), juce::Range<int>(0, 1));

    // A drag over the text: one callback for each step that moves the end.
    e.setCaretPosition(0);
    e.mouseDown(pointer(2.0f, false));
    const int at_press = e.selections;
    int moved = 0;
    juce::Range<int> last = e.getHighlightedRegion();
    for (float x = 10.0f; x <= 60.0f; x += 10.0f) {
        e.mouseDrag(pointer(x, true));
        // Two steps of 10 pixels can end at the same character, so the expected count follows the
        // region instead of being fixed at six.
        if (e.getHighlightedRegion() != last)
            moved++;
        last = e.getHighlightedRegion();
    }
    e.mouseUp(pointer(60.0f, true));
    EXPECT_GT(moved, 0);
    EXPECT_EQ(e.selections - at_press, moved);
}

TEST_F(JuceTextEditor, TheTextReplacedSynchronouslyPassesTheInsertionAndLeavesNothingToUndo) {
    Editor &e = *editor;
    e.insertTextAtCaret("typed "); // recorded for undo
    e.inserted.clear();
    e.setTextSynchronous("replaced");
    EXPECT_EQ(e.getText(), "replaced");
    // Exactly one entry: the replacement passes through the override once and in one piece.
    EXPECT_EQ(e.inserted, std::vector<std::string>{"replaced"});
    EXPECT_FALSE(e.undo()) << "nothing left to undo";
    EXPECT_EQ(e.getText(), "replaced");
    // Later typing is recorded again.
    e.setCaretPosition(e.getTotalNumChars());
    e.insertTextAtCaret("!");
    EXPECT_TRUE(e.undo());
    EXPECT_EQ(e.getText(), "replaced");
}

TEST_F(JuceTextEditor, TheSubclassHearsAChangeBeforeTheListener) {
    Editor &e = *editor;
    // Anything setup left in the queue is delivered before the record is cleared, or a stray
    // "listener" could spoil the exact comparisons below.
    deliver();
    e.heard.clear();
    e.setCaretPosition(e.getTotalNumChars());
    e.insertTextAtCaret("!");
    ASSERT_EQ(e.heard, std::vector<std::string>{"changed hello world!"}) << "at once";
    deliver();
    EXPECT_EQ(e.heard, (std::vector<std::string>{"changed hello world!", "listener"}));
}

} // namespace
