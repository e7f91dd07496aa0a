// Error annotations over a code editor: what a record gives when keys are
// missing, where the "!" and the band sit, hiding and showing them as the
// editor scrolls (at its next paint), following a font change, where the
// message starts after a line with tabs, and the button's toggle.
#include "docs/editor/vov_code_annotation.h"
#include "docs/editor/vov_code_annotation_button_component.h"
#include "docs/editor/vov_code_annotation_line_component.h"
#include "support/headless_view.h"

#include "qor/dictionary.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// Each test gets a 51-line document in a 400 by 200 editor, which shows only the first rows, so
// scrolling matters. The holder is built on the document and is released in TearDown while the
// document and the toolkit are still alive.
class Annotations : public ::testing::Test {
protected:
    void SetUp() override {
        juce::String text;
        for (int i = 1; i <= 50; ++i)
            text << "line " << i << "\n";
        text << "last";
        document.replaceAllContent(text);
        holder = std::make_unique<VovCodeAnnotationComponent>(document, nullptr);
        holder->setSize(400, 200);
    }
    void TearDown() override { holder.reset(); }

    // Builds a record holding only the keys that were asked for. has_line is separate from line
    // because 0 is itself a value under test and can't stand for "no key".
    VovCodeAnnotation *add(std::initializer_list<std::pair<const char *, const char *>> strings,
                           const char *type = nullptr, qlong line = 0, bool has_line = false) {
        dictionary *d = dictionary_new();
        for (auto &[key, value] : strings)
            dictionary_appendstring(d, gensym(key), value);
        if (type)
            dictionary_appendsym(d, gensym("type"), gensym(type));
        if (has_line)
            dictionary_appendlong(d, gensym("line"), line);
        VovCodeAnnotation *a = annotation_component_add_annotation_to_editor(holder.get(), d);
        // The record is freed before the annotation is looked at, so the annotation must have
        // taken what it needs from it.
        object_free(d);
        return a;
    }
    // The editor reports scrolling and font changes when it paints.
    void paint() { holder->getEditor().createComponentSnapshot(holder->getEditor().getLocalBounds()); }
    juce::Rectangle<int> row(int r) {
        return holder->getEditor().getCharacterBounds(juce::CodeDocument::Position(document, r, 0));
    }

    qor::test::MessageThreadForTest toolkit;
    juce::CodeDocument document;
    std::unique_ptr<VovCodeAnnotationComponent> holder;
};

TEST_F(Annotations, RecordsFillMissingKeysWithTheirDefaults) {
    VovCodeAnnotation *bare = add({});
    EXPECT_EQ(bare->getType(), annotationError);
    EXPECT_EQ(bare->getLine(), 1);
    EXPECT_EQ(bare->getColumn(), -1);
    EXPECT_EQ(bare->getMessage(), "");
    // Only the exact lower-case "warning" makes a warning; "Warning" falls back to an error.
    const struct {
        const char *type;
        AnnotationType want;
    } types[] = {{"warning", annotationWarning}, {"error", annotationError}, {"Warning", annotationError}};
    for (const auto &t : types)
        EXPECT_EQ(add({}, t.type)->getType(), t.want) << t.type;
    // A description replaces the message unless it is empty.
    EXPECT_EQ(add({{"msg", "m"}, {"description", ""}})->shownText(), "m");
    EXPECT_EQ(add({{"msg", "m"}, {"description", "longer"}})->shownText(), "longer");
    // One bare record, three for the types and two for the texts.
    EXPECT_EQ(holder->getNumAnnotations(), 6);
    holder->clearAnnotations();
    EXPECT_EQ(holder->getNumAnnotations(), 0);
    EXPECT_EQ(annotation_component_add_annotation_to_editor(holder.get(), nullptr), nullptr);
}

// Row `line` (the row below the annotated line) while it is on screen.
TEST_F(Annotations, PlacedOnTheRowBelowAndHiddenOffScreen) {
    VovCodeEditorComponent &e = holder->getEditor();
    VovCodeAnnotation *third = add({{"msg", "third"}}, nullptr, 3, true);
    const juce::Rectangle<int> r = row(3);
    EXPECT_TRUE(third->getBand().isVisible());
    // The band runs from the row's left text edge to the editor's right edge.
    EXPECT_EQ(third->getBand().getBounds(), juce::Rectangle<int>(r.getX(), r.getY(), e.getWidth() - r.getX(), r.getHeight()));
    EXPECT_EQ(third->getButton().getBounds(), juce::Rectangle<int>(4, r.getY(), e.getLineHeight(), r.getHeight()));
    // The document has 51 lines, so 52 is the first number past the end, and 0 and -2 lie before
    // the start.
    for (qlong line : {qlong(0), qlong(-2), qlong(52)})
        EXPECT_FALSE(add({}, nullptr, line, true)->getBand().isVisible()) << line;
    // Row 3 is now the top row, and the annotated line itself (row 2) has gone. After the next
    // paint the band hides although its own row is still in view, and scrolling back by one row
    // brings it out again.
    e.scrollToLine(3);
    EXPECT_TRUE(third->getBand().isVisible()); // not until the next paint
    paint();
    EXPECT_FALSE(third->getBand().isVisible());
    EXPECT_FALSE(third->getButton().isVisible());
    e.scrollToLine(2);
    paint();
    EXPECT_TRUE(third->getBand().isVisible());
    EXPECT_EQ(third->getBand().getY(), row(3).getY());
    // The last line's annotation sits on that row, past its text.
    VovCodeAnnotation *last = add({}, nullptr, 51, true);
    EXPECT_FALSE(last->getBand().isVisible());
    e.scrollToLine(40);
    paint();
    EXPECT_TRUE(last->getBand().isVisible());
    EXPECT_EQ(last->getBand().getY(), row(50).getY());
    EXPECT_GT(last->getBand().getX(), row(50).getX());
    // Brings row 3 back into view, so that the font change below is checked on a visible
    // annotation.
    e.scrollToLine(0);
    paint();

    // Doubling the font height moves every row and widens the button, whose width is the line
    // height.
    e.setFont(e.getFont().withHeight(e.getFont().getHeight() * 2));
    paint();
    EXPECT_EQ(third->getBand().getY(), row(3).getY());
    EXPECT_EQ(third->getButton().getWidth(), e.getLineHeight());
}

TEST_F(Annotations, MessageStartsPastTheLineWithTabsExpanded) {
    document.replaceAllContent("ab\n\tx\nz");
    VovCodeEditorComponent &e = holder->getEditor();
    VovCodeAnnotation *plain = add({}, nullptr, 1, true);
    VovCodeAnnotation *tabbed = add({}, nullptr, 2, true);
    // The message starts two character widths after the line's text, plus 4 pixels. "ab" is 2
    // columns, giving 4; in the next check the tab fills 4 columns and "x" one more, so 5 and 2
    // give 7.
    EXPECT_EQ(plain->getBand().textStart(), int(std::lround(e.getCharWidth() * 4)) + 4);
    EXPECT_EQ(tabbed->getBand().textStart(), int(std::lround(e.getCharWidth() * 7)) + 4);
}

TEST_F(Annotations, TheButtonTogglesTheMessageAndTheBandLetsClicksThrough) {
    VovCodeAnnotation *a = add({{"msg", "oops"}}, nullptr, 1, true);
    auto &button = a->getButton();
    EXPECT_TRUE(button.isMessageShown());
    const juce::Time now = juce::Time::getCurrentTime();
    // A single click at (2, 2) with the button as the event's component, built by hand because
    // there is no window to click in.
    const juce::MouseEvent up(juce::Desktop::getInstance().getMainMouseSource(), {2, 2}, {}, 0, 0, 0, 0, 0, &button,
                              &button, now, {2, 2}, now, 1, false);
    button.mouseUp(up);
    EXPECT_FALSE(button.isMessageShown());
    // Only the event's component changes to the holder. The position is put back to (2, 2), so it
    // can't be the reason the click is ignored.
    button.mouseUp(up.getEventRelativeTo(holder.get()).withNewPosition(juce::Point<float>(2, 2)));
    EXPECT_FALSE(button.isMessageShown()); // someone else's event
    button.mouseUp(up);
    EXPECT_TRUE(button.isMessageShown());
    EXPECT_FALSE(a->getBand().hitTest(5, 5));
}

} // namespace
