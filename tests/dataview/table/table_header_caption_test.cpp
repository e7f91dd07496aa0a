// Header captions: none when the hint is the column's title or captions
// are off; one caption per column under the pointer, kept while the
// pointer stays in the column, replaced on the next, removed on leaving;
// centred just above the column, 26 high and 14 wider than the hint.
#include "dataview/table/table_header_caption_component.h"
#include "dataview/table/table_header_caption_tracker.h"
#include "support/mouse_events.h"
#include "tests/dataview/table/table_client.h"

#include <map>
#include <string>

namespace {

using qor::test::pointer_at;
using qor::test::TableComponent;

// Hints by column name; a missing one gives none.
std::map<std::string, std::string> g_hints;
// The title points into the string held by g_hints, so the entry must stay unchanged while the
// caller reads it. A column without an entry gets a null title.
void clue(void *, t_jcolumn *c, void *, char **title, char **text, char *ismessage) {
    auto it = g_hints.find(jcolumn_getname(c)->name);
    *title = it == g_hints.end() ? nullptr : it->second.data();
    *text = nullptr;
    *ismessage = 0;
}

// Three labelled columns, of which "b" has its own title as its hint, the case that shows no
// caption.
class HeaderCaptions : public TableComponent {
protected:
    void SetUp() override {
        TableComponent::SetUp();
        // The client class is cached for the whole run, so the method is added once and not again
        // for each test.
        static bool added = [] {
            class_addmethod(qor::test::table_client_class(false), qor::test::M(clue), "columnclue", ATOM_CANT, 0);
            return true;
        }();
        (void)added;
        // Filled anew for each test, because one of them erases an entry.
        g_hints = {{"a", "the first"}, {"b", "b"}, {"c", "the third column"}};
        for (const char *name : {"a", "b", "c"})
            jcolumn_setlabel(column(name, 100), gensym(name));
        rows(3);
        jdataview_setcolumnheadercluemsg(dv, gensym("columnclue"));
        jdataview_setshowcolumnheadercaptions(dv, 1);
        table = qor::test::ShownTables::show(dv, 320, 200);
        ASSERT_NE(table, nullptr);
        tracker = table->getCaptionTracker();
        ASSERT_NE(tracker, nullptr);
        header = &table->getTable()->getHeader();
        ASSERT_GT(header->getWidth(), 0);
    }
    // The pointer over the header, at the middle of the column of that index.
    juce::MouseEvent over(int index) {
        // JUCE counts this index over the visible columns from 0, so 0, 1 and 2 are "a", "b" and
        // "c".
        const juce::Rectangle<int> r = header->getColumnPosition(index);
        return pointer_at(*header, float(r.getCentreX()), float(r.getCentreY()));
    }
    // Gives an empty string without a caption, so a failed expectation reports a text instead of
    // following a null pointer.
    juce::String shown() const { return tracker->getCaption() ? tracker->getCaption()->getText() : juce::String(); }

    DataViewComponent *table = nullptr;
    TableHeaderCaptionTracker *tracker = nullptr;
    juce::TableHeaderComponent *header = nullptr;
};

TEST_F(HeaderCaptions, OneCaptionFollowsThePointerFromColumnToColumn) {
    // The events are handed straight to the tracker; no real pointer or event dispatch takes part.
    tracker->mouseEnter(over(0));
    ASSERT_NE(tracker->getCaption(), nullptr);
    EXPECT_EQ(shown(), "the first");
    EXPECT_TRUE(tracker->getCaption()->isOnDesktop());
    TableHeaderCaptionComponent *first = tracker->getCaption();
    tracker->mouseMove(pointer_at(*header, float(header->getColumnPosition(0).getX() + 3), 5));
    // Comparing the pointers shows that the component itself was kept; equal text would also fit a
    // rebuilt one.
    EXPECT_EQ(tracker->getCaption(), first) << "kept while the pointer stays in the column";

    tracker->mouseMove(over(1));
    EXPECT_EQ(tracker->getCaption(), nullptr) << "the hint of b is its title";
    tracker->mouseMove(over(2));
    EXPECT_EQ(shown(), "the third column");
    tracker->mouseExit(over(2));
    EXPECT_EQ(tracker->getCaption(), nullptr) << "removed on leaving the header";
    // JUCE does not allow 0 as a column id, so it can stand for no column.
    EXPECT_EQ(tracker->getColumn(), 0);
}

TEST_F(HeaderCaptions, TheCaptionIsCentredJustAboveItsColumn) {
    tracker->mouseEnter(over(2));
    ASSERT_NE(tracker->getCaption(), nullptr);
    // The caption sits on the desktop, so the column's area is taken in screen coordinates.
    const juce::Rectangle<int> cell = header->localAreaToGlobal(header->getColumnPosition(2));
    const int tw = TableHeaderCaptionComponent::captionFont().getStringWidth("the third column");
    // With a cell at x 200, 100 wide, and a hint 90 wide, the left edge is 200 + 50 - 45 - 7 = 198
    // and the width 104, so the middle is 250, that of the cell. The 7 is half of the added 14.
    const juce::Rectangle<int> want(cell.getX() + cell.getWidth() / 2 - tw / 2 - 7, cell.getY() - 26, tw + 14, 26);
    EXPECT_EQ(tracker->getCaption()->getScreenBounds(), want);
    EXPECT_EQ(tracker->getCaption()->getBottom(), cell.getY()) << "ending at the header's top edge";
}

TEST_F(HeaderCaptions, NoCaptionWhenCaptionsAreOffOrTheClientGivesNone) {
    jdataview_setshowcolumnheadercaptions(dv, 0);
    tracker->mouseEnter(over(0));
    EXPECT_EQ(tracker->getCaption(), nullptr);
    jdataview_setshowcolumnheadercaptions(dv, 1);
    g_hints.erase("a");
    // Passing over "c" makes the return to "a" a change of column; without it the pointer would
    // not have left the column it entered while captions were off.
    tracker->mouseMove(over(2));
    tracker->mouseMove(over(0));
    EXPECT_EQ(tracker->getCaption(), nullptr);
}

} // namespace
