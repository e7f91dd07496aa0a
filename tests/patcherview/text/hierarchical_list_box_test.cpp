// The sectioned list on its own: flat rows over open, closed and
// header-less sections, the show-more limit, header clicks, and the
// selection moving round or stopping at the ends.
#include "patcherview/text/hierarchical_list_box.h"

#include "support/boot.h"
#include "support/mouse_events.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Filled by position in the tests: rows, open, header, all. The last lifts the limit of 20 rows on
// an open section.
struct Section {
    int rows;
    bool open, header, all;
};

// Sections are handed to the list as raw pointers into the vector. Assigning or growing the vector
// can move them, so updateContent has to follow before the list is used again.
class Model : public HierarchicalListBoxModel {
public:
    std::vector<Section> sections;
    bool circular = true, top = false;
    int topCalls = 0;
    int getNumSections() override { return int(sections.size()); }
    void *getSectionAtIndex(int i) override { return &sections[size_t(i)]; }
    static Section &of(void *s) { return *static_cast<Section *>(s); }
    bool isSectionOpen(void *s) override { return of(s).open; }
    void sectionSetOpen(void *s, bool open) override { of(s).open = open; }
    bool isSectionHeaderVisible(void *s) override { return of(s).header; }
    int getNumRowsForSection(void *s) override { return of(s).rows; }
    bool sectionShowsAll(void *s) override { return of(s).all; }
    void sectionSetShowsAll(void *s, bool all) override { of(s).all = all; }
    bool getSelectionIsCircular() override { return circular; }
    bool getTopIsSelectable() override { return top; }
    void topWasSelected() override { topCalls++; }
    // Returning false leaves the click to the list's own handling, which the header click test
    // needs; the counter shows that the model was asked first.
    bool sectionHeaderClicked(void *, const juce::MouseEvent &) override {
        headerAsked++;
        return false;
    }
    // Keeps what the list passed in, so a test can check that flat rows were turned into rows
    // within one section.
    juce::var getSectionDragSourceDescription(void *s, const juce::SparseSet<int> &rows) override {
        dragged = rows;
        dragSection = s;
        return "drag";
    }
    int headerAsked = 0;
    juce::SparseSet<int> dragged;
    void *dragSection = nullptr;
};

class ListBox : public ::testing::Test {
protected:
    void SetUp() override { qor::test::boot(); }
    // Being a member, this is built before SetUp runs and outlives the lists local to each test.
    juce::ScopedJuceInitialiser_GUI ui;
};

TEST_F(ListBox, RowsFollowOpenClosedHiddenHeadersAndTheShowMoreLimit) {
    Model m;
    HierarchicalListBox list("list", &m);
    EXPECT_EQ(list.getNumRows(), 0) << "no sections, no rows";
    // With no rows to land on, moving either way has to leave the selection at -1.
    list.selectNext();
    list.selectPrevious();
    EXPECT_EQ(list.getSelectedRow(), -1);

    m.sections = {{3, false, true, false}, {2, false, false, false}, {25, true, true, false}, {2, true, false, false}};
    list.updateContent();
    // A closed section with a header is one row, without one none; the
    // third shows its header and 20 of 25; the last two rows.
    EXPECT_EQ(list.getNumRows(), 1 + 0 + 21 + 2);
    // A header row has -1 as its row within the section. Section 1 is closed and has no header, so
    // the flat rows pass straight from section 0 to 2. Flat row 21 is two past that section's
    // header position plus its first item: 21 - 2 = 19, the last of the 20 shown.
    const struct {
        int row;
        int section, within;
        bool header;
    } cases[] = {{0, 0, -1, true}, {1, 2, -1, true}, {2, 2, 0, false}, {21, 2, 19, false}, {22, 3, 0, false},
                 {23, 3, 1, false}};
    for (const auto &k : cases) {
        void *s = nullptr;
        int r = 0;
        bool h = false;
        list.rowToSectionAndRow(k.row, s, r, h);
        EXPECT_EQ(s, &m.sections[size_t(k.section)]) << k.row;
        EXPECT_EQ(r, k.within) << k.row;
        EXPECT_EQ(h, k.header) << k.row;
        int back = -1;
        // The way back has to give the same flat row, also for a header, where r is -1.
        list.sectionAndRowToRow(s, r, back);
        EXPECT_EQ(back, k.row);
    }
    void *none = nullptr;
    int r = 5;
    bool h = true;
    list.rowToSectionAndRow(99, none, r, h);
    EXPECT_EQ(none, nullptr);
    // Both toggles are followed by a count without an updateContent call from the test. Section 2
    // grows to a header and 25 rows, then section 0 opens from 1 row to a header and 3.
    list.toggleMoreOrLess(&m.sections[2]);
    EXPECT_EQ(list.getNumRows(), 1 + 26 + 2) << "showing all 25";
    list.toggleHeaderOpen(&m.sections[0]);
    EXPECT_EQ(list.getNumRows(), 4 + 26 + 2);
}

TEST_F(ListBox, TheSelectionSkipsHeadersAndWrapsOnlyWhenCircular) {
    Model m;
    // Flat rows 0 and 3 are headers, so only 1, 2, 4 and 5 can be selected.
    m.sections = {{2, true, true, true}, {2, true, true, true}};
    HierarchicalListBox list("list", &m);
    list.setBounds(0, 0, 200, 200);
    list.selectNext();
    EXPECT_EQ(list.getSelectedRow(), 1) << "past the first header";
    list.selectNext();
    list.selectNext();
    EXPECT_EQ(list.getSelectedRow(), 4) << "past the second header";
    list.selectNext();
    list.selectNext();
    EXPECT_EQ(list.getSelectedRow(), 1) << "round to the first item";
    list.selectPrevious();
    EXPECT_EQ(list.getSelectedRow(), 5) << "and back round to the last";

    m.circular = false;
    m.top = true;
    // The selection is still on row 5, the last item, from the step before.
    list.selectNext();
    EXPECT_EQ(list.getSelectedRow(), 5) << "not circular: down at the end stops, top or not";
    // Row 1 is the first item. With the top selectable, going up clears the selection and tells
    // the model once instead of stopping there.
    list.selectRow(1);
    list.selectPrevious();
    EXPECT_EQ(list.getSelectedRow(), -1) << "up from the first item reaches the top";
    EXPECT_EQ(m.topCalls, 1);
}

TEST_F(ListBox, HeaderClicksOpenAtTheTriangleAndShowMoreToTheRight) {
    Model m;
    m.sections = {{25, true, true, false}};
    HierarchicalListBox list("list", &m);
    list.setBounds(0, 0, 300, 400);
    EXPECT_EQ(m.getSectionHeaderShowMoreText(&m.sections[0]), "Show More");
    // Right of the triangle, where the show-more text is, shows all.
    list.listBoxItemClicked(0, qor::test::pointer_at(list, 250, 5));
    EXPECT_EQ(list.getNumRows(), 26);
    EXPECT_EQ(m.getSectionHeaderShowMoreText(&m.sections[0]), "Show Less");
    EXPECT_EQ(m.headerAsked, 1);
    // The same row clicked further left closes the section, leaving its header as the only row.
    list.listBoxItemClicked(0, qor::test::pointer_at(list, 17, 5));
    EXPECT_FALSE(m.sections[0].open) << "x = 17 is the triangle's";
    EXPECT_EQ(list.getNumRows(), 1);
    // A double click toggles without asking the model.
    list.listBoxItemDoubleClicked(0, qor::test::pointer_at(list, 100, 5));
    EXPECT_TRUE(m.sections[0].open);
    // Still 2, one for each single click.
    EXPECT_EQ(m.headerAsked, 2);
}

TEST_F(ListBox, DraggedRowsAndScrollingUseRowsWithinTheSection) {
    Model m;
    m.sections = {{3, true, true, true}, {40, true, true, true}};
    HierarchicalListBox list("list", &m);
    list.setBounds(0, 0, 200, 200); // 10 rows of 20 on screen
    list.updateContent();
    juce::SparseSet<int> flat;
    // The end of the range is exclusive: flat rows 6, 7 and 8. The second section's header is row
    // 4 and its items start at 5, so these become 1 to 3, the range 1 to 4 expected below.
    flat.addRange({6, 9}); // rows 1 to 3 of the second section
    EXPECT_EQ(list.getDragSourceDescription(flat), juce::var("drag"));
    EXPECT_EQ(m.dragSection, &m.sections[1]);
    // Stops the test here if there is no range, as the next line reads range 0.
    ASSERT_EQ(m.dragged.getNumRanges(), 1);
    EXPECT_EQ(m.dragged.getRange(0), juce::Range<int>(1, 4));

    // The second header is flat row 4 of 45, 10 on screen: 4 / 35.
    list.scrollToSectionHeader(&m.sections[1]);
    const double total = list.getNumRows() * 20.0, shown = list.getViewport()->getViewHeight();
    // With 45 rows of 20 and 200 shown, the view can move 700 pixels, and 4 / 35 of that is 80,
    // the top of row 4. The tolerance of 0.02 is 14 pixels, less than one row.
    EXPECT_NEAR(list.getViewport()->getViewPositionY() / (total - shown), 4.0 / 35.0, 0.02);
    // Leaves 1 + 3 + 1 + 2 = 7 rows, 140 pixels in a view of 200. The rows that fit then outnumber
    // the rows there are, and the position has to stay at 0 rather than follow a negative range.
    m.sections[1].rows = 2;
    list.updateContent();
    list.scrollToSectionHeader(&m.sections[1]);
    EXPECT_EQ(list.getViewport()->getViewPositionY(), 0) << "everything fits";
}

} // namespace
