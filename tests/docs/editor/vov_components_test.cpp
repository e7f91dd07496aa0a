// The editor's components without a window: automatic indentation, the
// keys that go to the owner and the listeners, tab expansion and line
// ends, the dirty state, the frame's layout, the status line's texts,
// widths, hit test and click, and pasting compressed patcher text.
#include "docs/editor/convert_tabs.h"
#include "docs/editor/vov_frame_component.h"
#include "docs/editor/vov_line_component.h"
#include "docs/editor/vov_text_editor.h"
#include "editor_test_owner.h"
#include "patcher/clipboard/patcher_clipboard.h"
#include "support/headless_view.h"
#include "support/post_capture.h"
#include "windows/frame/bars/find_component.h"

#include "qor/clipboard.h"
#include "qor/help.h"
#include "qor/compression.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <string>

namespace qor::test {
namespace {

using Mods = juce::ModifierKeys;

// Making the owner also empties the log of heard messages, so each test starts with none. The
// editors and frames are locals of the test bodies and are gone before TearDown frees the owner
// they point to.
class EditorComponents : public ::testing::Test {
protected:
    void TearDown() override { object_free(owner); }
    MessageThreadForTest toolkit;
    EditorTestOwner *owner = editor_test_owner(".js");
};

// Builds a one-click event at a point in c's own coordinates. Handlers that ask which component an
// event came from see c.
juce::MouseEvent mouse_on(juce::Component &c, float x, float y) {
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {x, y}, {}, 0.0f, 0.0f, 0.0f, 0.0f,
                            0.0f, &c, &c, now, {x, y}, now, 1, false);
}

TEST_F(EditorComponents, ReturnIndentsByLeadingTabsAndOpeningBraces) {
    struct Case {
        const char *syntax;
        const char *text;
        int caret; // -1: the end
        const char *after;
    };
    // The new line gets one tab for each leading tab and one for each "{" before the caret on that
    // line. Two tabs and a brace give three; "a { { }" gives two, because the closing brace takes
    // nothing off. Leading spaces count for nothing, text after the caret moves down behind the
    // new tabs, and a .txt owner gets no indentation.
    const Case cases[] = {
        {".js", "\t\tif (x) {", -1, "\t\tif (x) {\n\t\t\t"},
        {".js", "a { { }", -1, "a { { }\n\t\t"},
        {".js", "  {", -1, "  {\n\t"},
        {".js", "abcdef", 3, "abc\ndef"},
        {".js", "\tab   ", 3, "\tab\n\t   "},
        {".js", "\tx {\nnext", 4, "\tx {\n\t\t\nnext"},
        {".lua", "\tend", -1, "\tend\n\t"},
        {".txt", "\t\tif (x) {", -1, "\t\tif (x) {\n"},
    };
    for (const Case &c : cases) {
        // Set before the editor is made, so the syntax holds for its whole life.
        owner->syntax = gensym(c.syntax);
        VovTextEditor editor(&owner->ob);
        editor.setText(c.text, true);
        editor.setCaretPosition(c.caret < 0 ? editor.getDocument().getNumCharacters() : c.caret);
        editor.getCodeEditor().keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
        EXPECT_EQ(editor.getDocument().getAllContent().toStdString(), c.after) << c.syntax << " " << c.text;
    }
}

// A listener that writes its name to a shared log. With removeFrom set it takes itself off the
// list from inside the callback, so the caller has to cope with a list that shrinks while it is
// being walked.
struct Evaluations : VovCodeEditorComponent::VovListener {
    Evaluations(std::string n, std::string *l, VovCodeEditorComponent *r = nullptr)
        : name(std::move(n)), log(l), removeFrom(r) {}
    std::string name;
    std::string *log;
    VovCodeEditorComponent *removeFrom;
    void evaluate() override {
        *log += name;
        if (removeFrom)
            removeFrom->removeVovListener(this);
    }
};

// Cmd-V and Shift-Insert go to the owner with the editor; Cmd+Return
// evaluates, newest listener first; Escape tells the owner.
TEST_F(EditorComponents, KeysGoToTheOwnerAndTheListeners) {
    VovTextEditor editor(&owner->ob);
    VovCodeEditorComponent &e = editor.getCodeEditor();
    // The editor reports the key as handled and leaves the pasting to the owner. The owner logs
    // "paste editor" only when it gets exactly one argument and that argument is an object.
    EXPECT_TRUE(e.keyPressed(juce::KeyPress('v', Mods::commandModifier, 'v')));
    EXPECT_TRUE(e.keyPressed(juce::KeyPress(juce::KeyPress::insertKey, Mods::shiftModifier, 0)));
    // With Shift added this is not the paste key: the owner hears nothing.
    e.keyPressed(juce::KeyPress('v', Mods(Mods::commandModifier | Mods::shiftModifier), 'V'));
    e.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
    EXPECT_EQ(editor_owner_heard(), (std::vector<std::string>{"paste editor", "paste editor", "finddoneclicked"}));

    std::string log;
    Evaluations a("a", &log), b("b", &log, &e);
    e.addVovListener(&a);
    e.addVovListener(&b);
    // Adding b a second time, or adding null, must change nothing.
    e.addVovListener(&b);
    e.addVovListener(nullptr);
    EXPECT_TRUE(e.keyPressed(juce::KeyPress(juce::KeyPress::returnKey, Mods(Mods::commandModifier | Mods::shiftModifier), 0)));
    EXPECT_TRUE(e.keyPressed(juce::KeyPress(juce::KeyPress::returnKey, Mods::commandModifier, 0)));
    // The first press calls b and then a, giving "ba". By the second press b is gone, so only a is
    // added.
    EXPECT_EQ(log, "baa"); // b removed itself during its first call
    EXPECT_EQ(editor.getDocument().getAllContent(), "V"); // Cmd-Shift-V: the toolkit's own handling
    // The listeners are destroyed before the editor, so a has to come off the list while it still
    // exists. b took itself off earlier.
    e.removeVovListener(&a);
}

// A tab becomes spaces up to the next multiple of the size, and always at least one. In "a\tb" at
// size 4 the tab at index 1 needs three. In "\t\t" at size 3 the second tab counts from index 3,
// behind the spaces of the first, so six come out.
TEST(EditorTabs, ConvertTabsCountsByIndexInTheWholeText) {
    const struct {
        const char *in;
        int size;
        const char *out;
    } cases[] = {
        {"a\tb", 4, "a   b"}, {"\t", 4, "    "}, {"abc\nde\tx", 4, "abc\nde  x"},
        {"\t\t", 3, "      "}, {"ab", 4, "ab"},  {"a\tb", 1, "a b"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(convertTabs(c.in, c.size).toStdString(), c.out) << c.in;
}

// Setting text with a save point cleans the owner; typing dirties it;
// undoing back cleans it; normalize changes line ends and keeps the save
// point, so the owner stays dirty.
TEST_F(EditorComponents, DirtyFollowsTheSavePointAndNormalizeKeepsIt) {
    VovTextEditor editor(&owner->ob);
    // Dirtied by hand, so that the 0 below proves setText cleaned it.
    owner->dirty = 1;
    editor.setText("a\r\nb\rc\n", true);
    EXPECT_EQ(owner->dirty, 0);
    // The loaded text can't be undone back to an empty document.
    EXPECT_FALSE(editor.getDocument().getUndoManager().canUndo());
    editor.setCaretPosition(1);
    editor.getCodeEditor().insertTextAtCaret("x");
    EXPECT_EQ(owner->dirty, 1);
    editor.getCodeEditor().undo();
    EXPECT_EQ(owner->dirty, 0);
    editor.normalize();
    // Both "\r\n" and a lone "\r" become one "\n".
    EXPECT_EQ(editor.getDocument().getAllContent().toStdString(), "a\nb\nc\n");
    EXPECT_EQ(owner->dirty, 1);
    EXPECT_EQ(editor.getCodeEditor().getCaretPos().getPosition(), 0);
    // Without a save point the new text counts as an unsaved change.
    editor.setText("new", false);
    EXPECT_EQ(owner->dirty, 1);
}

TEST_F(EditorComponents, FrameLaysOutFindBarEditorAndStatusLine) {
    VovFrameComponent frame(&owner->ob);
    frame.setSize(300, 200);
    // The status line keeps 20 pixels at the bottom and the hidden find bar takes none, which
    // leaves 180 of the 200 for the editor.
    EXPECT_EQ(frame.getTextEditor().getAnnotationComponent().getBounds(), juce::Rectangle<int>(0, 0, 300, 180));
    EXPECT_EQ(frame.getFindBar().getBounds(), juce::Rectangle<int>(0, 0, 300, 0));
    EXPECT_EQ(frame.getStatusLine().getBounds(), juce::Rectangle<int>(0, 180, 300, 20));
    frame.getFindBar().setVisible(true);
    frame.resized();
    EXPECT_EQ(frame.getFindBar().getBounds(), juce::Rectangle<int>(0, 0, 300, 26));
    EXPECT_EQ(frame.getTextEditor().getAnnotationComponent().getBounds(), juce::Rectangle<int>(0, 26, 300, 154));
    // The code editor sits inside the annotation component, so its bounds start at (0, 0) and not
    // at 26.
    EXPECT_EQ(frame.getTextEditor().getCodeEditor().getBounds(), juce::Rectangle<int>(0, 0, 300, 154));
    // A rebuild leaves a working frame of new parts.
    frame.makeEditorComponents();
    frame.resized();
    // The part is fetched again because a reference taken before the rebuild would name the old
    // one.
    EXPECT_EQ(frame.getStatusLine().getBounds(), juce::Rectangle<int>(0, 180, 300, 20));
}

TEST_F(EditorComponents, StatusLineTextsWidthsAndClicks) {
    VovFrameComponent frame(&owner->ob);
    frame.setSize(600, 300);
    VovLineComponent &status = frame.getStatusLine();
    VovCodeEditorComponent &e = frame.getTextEditor().getCodeEditor();
    frame.getTextEditor().setText("1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n", true);
    frame.getTextEditor().setCaretPosition(8); // line 5
    // Change messages normally arrive later through the message loop. This one is delivered at
    // once, so the text can be checked on the next line.
    e.sendSynchronousChangeMessage();
    EXPECT_EQ(status.leftText().toStdString(), "Insertion Point Line: 5");
    const juce::Rectangle<int> row12 = e.getCharacterBounds(juce::CodeDocument::Position(e.getDocument(), 11, 0));
    // The event belongs to the code editor and uses its coordinates: the status line follows the
    // mouse over the text, not only over itself.
    status.mouseMove(mouse_on(e, float(row12.getX() + 2), float(row12.getCentreY())));
    EXPECT_EQ(status.leftText().toStdString(), "Cursor Line: 12   Insertion Point Line: 5");
    status.mouseExit(mouse_on(e, 0, 0));
    EXPECT_EQ(status.getMouseLine(), -1);

    // No status: nothing to hit; a lower-case "line" and a number select it.
    const float right = float(status.getWidth() - 3);
    // The error text is drawn at the right end, so 3 pixels from the edge hits it whenever there
    // is one.
    status.mouseUp(mouse_on(status, right, 10));
    owner->status = "error at line 7: missing )";
    const int w = status.errorStatusWidth(status.getErrorStatus());
    EXPECT_EQ(w, juce::Font(systemfontname(), 13.0f, juce::Font::plain).getStringWidth(owner->status) + 15);
    EXPECT_TRUE(status.mouseOverErrorStatus(mouse_on(status, right, 10)));
    // One pixel to the left of the error's area must miss.
    EXPECT_FALSE(status.mouseOverErrorStatus(mouse_on(status, float(status.getWidth() - w - 1), 10)));
    status.mouseMove(mouse_on(status, right, 10));
    EXPECT_TRUE(status.isMouseOverError());
    // The number after "line" is read from the text, so this click sends "selectline 7".
    status.mouseUp(mouse_on(status, right, 10));
    owner->status = "Error on Line 9"; // hit, but no lower-case word to read
    EXPECT_TRUE(status.mouseOverErrorStatus(mouse_on(status, right, 10)));
    status.mouseUp(mouse_on(status, right, 10));
    owner->status = "a very long error status that reaches past the middle of the status line, at line 3";
    // A text that reaches past the middle takes the whole width, so a click anywhere on the line
    // hits it.
    EXPECT_EQ(status.errorStatusWidth(status.getErrorStatus()), status.getWidth());
    owner->status = "no number after the line";
    status.mouseUp(mouse_on(status, right, 10));
    // Four clicks were made in all, and only the one with both a lower-case "line" and a number
    // after it reached the owner.
    EXPECT_EQ(editor_owner_heard(), (std::vector<std::string>{"selectline 7"}));
}

// The clipboard's text at the caret: compressed patcher text inflated,
// damaged or oversized text pasted as copied (oversized said so).
TEST_F(EditorComponents, PasteInflatesCompressedTextWithinItsLimit) {
    jclipboard_initclass();
    VovTextEditor editor(&owner->ob);
    // Copies the result up to its first zero byte, which is enough because the compressed form is
    // text. The handle is freed here, after the copy.
    auto compressed = [](const std::string &text) {
        handle h = sysmem_newhandle(0);
        compression_compressjson(text.data(), qlong(text.size()), h);
        std::string out(*h);
        sysmem_freehandle(h);
        return out;
    };
    auto paste = [&](const std::string &clip) {
        systemclip_puttext(clip.c_str(), qlong(clip.size()));
        // Emptied first, so what is read back is the pasted text alone.
        editor.setText("", true);
        editor.getCodeEditor().handlePaste();
        return editor.getDocument().getAllContent().toStdString();
    };
    EXPECT_EQ(paste("plain"), "plain");
    EXPECT_EQ(paste(compressed("{\"patcher\":{}}")), "{\"patcher\":{}}");
    std::string damaged = compressed("{\"patcher\":{}}");
    // Swaps one character for a different one whatever stood there, so the text is sure to be
    // damaged while its length stays the same.
    damaged[45] = damaged[45] == 'A' ? 'B' : 'A';
    EXPECT_EQ(paste(damaged), damaged);
    // One byte more than 64 MB. Spaces compress well, so the clipboard text stays small while the
    // inflated size breaks the limit.
    const std::string bomb = compressed(std::string((size_t(64) << 20) + 1, ' '));
    PostCapture posts;
    EXPECT_EQ(paste(bomb), bomb);
    EXPECT_TRUE(posts.contains("pasted patcher text inflates to more than 64 MB: pasted as copied", POST_KIND_ERROR));
}

} // namespace
} // namespace qor::test
