// The sectioned table on its own, over a model of plain sections: flat
// rows, show-more texts, header presses, keys and selection moves, the
// selection kept within one section, the header's auto-size menu, and the
// pointer's enter, move and exit reports.
#include "dataview/table/hierarchical_table_header_component.h"
#include "dataview/table/hierarchical_table_list_box.h"
#include "dataview/table/htlb_section_header_component.h"

#include "support/boot.h"
#include "support/mouse_events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The tests drive a real HierarchicalTableListBox over Model, whose Section structs are both the
// data and the opaque handles: the box gets their addresses from getSectionAtIndex and passes them
// back as void pointers to be cast. Pointer and key callbacks write a line to heard, so a test can
// compare what was reported with plain strings. Flat rows count the visible section headers, while
// section rows start at 0 below the header, and the header itself answers -1. A test fills
// sections before it builds the box, and sets bounds and calls updateContent where it needs
// laid-out rows.
struct Section {
    int rows;
    // The tests fill this struct by position, so the order of the fields matters: {50, true, true,
    // false, 20} is 50 rows, open, with a header, not showing all, and 20 shown.
    bool open = true, header = true, all = true;
    // Has an effect only while all is false. With the default of all = true, the 0 here does not
    // hide any rows.
    int shown = 0; // default showing count
    bool selectableHeader = false;
};

class Model : public HierarchicalTableListBoxModel {
public:
    std::vector<Section> sections;
    std::vector<std::string> heard;
    int topCalls = 0;
    // The cast is unchecked, so a handle must really point at a Section, though it need not be one
    // from the vector.
    static Section &of(void *s) { return *static_cast<Section *>(s); }
    // Pointer subtraction, valid only for an element of sections. A Section that lives elsewhere
    // must not reach this.
    int index(void *s) const { return int(static_cast<Section *>(s) - sections.data()); }
    // Gives section/row/column, so "0/1/2" is section 0, its row 1, column 2. The row is the
    // section's own and not the flat one.
    std::string cell(void *s, int row, int column) const {
        return std::to_string(index(s)) + "/" + std::to_string(row) + "/" + std::to_string(column);
    }

    int getNumSections() override { return int(sections.size()); }
    // Hands out the address of a vector element. Growing sections while a box is using the model
    // could move the elements and leave the box with dangling handles.
    void *getSectionAtIndex(int i) override { return &sections[size_t(i)]; }
    bool sectionHeaderIsSelectable(void *s) override { return of(s).selectableHeader; }
    bool isSectionOpen(void *s) override { return of(s).open; }
    void sectionSetOpen(void *s, bool open) override { of(s).open = open; }
    bool sectionShowsAll(void *s) override { return of(s).all; }
    void sectionSetShowsAll(void *s, bool all) override { of(s).all = all; }
    bool isSectionHeaderVisible(void *s) override { return of(s).header; }
    void topWasSelected() override { topCalls++; }
    bool sectionHeaderDrawsGradient(void *) override { return false; }
    int getNumRowsForSection(void *s) override { return of(s).rows; }
    juce::String getSectionHeaderName(void *) override { return "section"; }
    int getSectionDefaultShowingItemCount(void *s) override { return of(s).shown; }
    juce::Image getSectionHeaderIcon(void *) override { return {}; }
    juce::Font getSectionHeaderFont(void *) override { return juce::Font(15.0f); }
    void paintSectionCell(juce::Graphics &, void *, int, int, int, int, bool) override {}
    void paintSectionRowBackground(juce::Graphics &, void *, int, int, int, bool) override {}
    // JUCE passes ownership of the existing component along with this call. A model that wants no
    // component has to delete it before returning null, or it would leak.
    juce::Component *refreshComponentForSectionCell(void *, int, int, bool, juce::Component *existing) override {
        delete existing;
        return nullptr;
    }
    void sectionCellClicked(void *s, int row, int column, const juce::MouseEvent &) override {
        heard.push_back("click " + cell(s, row, column));
    }
    void sectionCellDoubleClicked(void *, int, int, const juce::MouseEvent &) override {}
    void backgroundClicked(const juce::MouseEvent &) override {}
    void sortOrderChanged(int, bool) override {}
    juce::String getSectionCellTooltip(void *, int, int) override { return {}; }
    juce::var getSectionDragSourceDescription(void *, const juce::SparseSet<int> &) override { return {}; }
    void mouseEnteredSectionCell(void *s, int row, int column, const juce::MouseEvent &) override {
        heard.push_back("enter " + cell(s, row, column));
    }
    void mouseExitedSectionCell(void *s, int row, int column, const juce::MouseEvent &) override {
        heard.push_back("exit " + cell(s, row, column));
    }
    void mouseMovedInSectionCell(void *s, int row, int column, const juce::MouseEvent &) override {
        heard.push_back("move " + cell(s, row, column));
    }
    void paintBackground(juce::Graphics &, int, int, int, int) override {}
    void returnKeyPressedInSection(void *, int) override {}
    void deleteKeyPressedInSection(void *s, int row) override { heard.push_back("delete " + cell(s, row, 0)); }
    bool otherKeyPressedInSection(const juce::KeyPress &, void *, int) override { return false; }
    // Returning true reports the key as handled. The text goes to heard so that a test can tell
    // this path from deleteKeyPressedInSection.
    bool keyPressedWhenNothingSelected(const juce::KeyPress &key) override {
        heard.push_back("nothing selected " + key.getTextDescription().toStdString());
        return true;
    }
    bool ignoreAllKeyPresses() override { return false; }
    juce::Colour getSectionHeaderBackgroundColour(void *, bool) override { return juce::Colours::grey; }
    juce::Colour getSectionHeaderTextColour(void *, bool) override { return juce::Colours::black; }
    juce::Colour getSectionItemBackgroundColour(void *, int, bool) override { return juce::Colours::white; }
    void getSectionHeaderOutline(bool &, bool &) override {}
    juce::Colour getSectionHeaderOutlineColour(void *, bool) override { return juce::Colours::black; }
    void selectedRowsChangedInSection(void *, int) override {}
    void allRowsUnselected() override {}
    // The width depends on the column, 41 for column 1 and 42 for column 2, so a test can see
    // which column was measured.
    int getColumnAutoSizeWidthForSection(void *, int column) override { return 40 + column; }
};

class TableListBox : public ::testing::Test {
protected:
    void SetUp() override { qor::test::boot(); }
    // A member of the fixture, so JUCE is started before a test body builds its components and is
    // shut down after they are gone.
    juce::ScopedJuceInitialiser_GUI ui;
};

TEST_F(TableListBox, FlatRowsFollowHeadersOpeningAndTheShowingCount) {
    Model m;
    // Flat layout: section 0 has no header and takes rows 0 to 2; section 1 has its header at 3
    // and rows 4 to 6; section 2 is closed and has only its header at 7; section 3 has its header
    // at 8 and rows 9 to 28.
    m.sections = {{3, true, false}, {3}, {2, false}, {50, true, true, false, 20}};
    HierarchicalTableListBox table("t", &m);
    EXPECT_EQ(table.sectionRowCount(&m.sections[0]), 3) << "no header: its rows only";
    EXPECT_EQ(table.sectionRowCount(&m.sections[1]), 4);
    EXPECT_EQ(table.sectionRowCount(&m.sections[2]), 1) << "closed: its header";
    EXPECT_EQ(table.sectionRowCount(&m.sections[3]), 21) << "20 of 50";
    EXPECT_EQ(table.getNumRows(), 3 + 4 + 1 + 21);

    const struct {
        int flat, section, row;
        bool header;
    } cases[] = {{0, 0, 0, false}, {2, 0, 2, false}, {3, 1, -1, true}, {4, 1, 0, false},
                 {7, 2, -1, true}, {8, 3, -1, true}, {9, 3, 0, false}, {28, 3, 19, false}};
    for (const auto &k : cases) {
        void *s = nullptr;
        // The outputs start at values no case expects, 99 and the opposite of the expected flag,
        // so an output that was never written fails the check.
        int row = 99;
        bool header = !k.header;
        table.rowToSectionAndRow(k.flat, &s, row, header);
        EXPECT_EQ(s, &m.sections[size_t(k.section)]) << k.flat;
        EXPECT_EQ(row, k.row) << k.flat;
        EXPECT_EQ(header, k.header) << k.flat;
        // The way back is tried for item rows only. Starting at -5 shows that the call really
        // wrote the flat row.
        if (!k.header) {
            int back = -5;
            table.sectionAndRowToRow(s, row, back);
            EXPECT_EQ(back, k.flat);
        }
    }
    // There are 29 flat rows, so 29 is the first one past the end. The section starts as a
    // non-null address to make its reset to null visible, while the row has to keep its 7.
    void *s = &m;
    int row = 7;
    bool header = true;
    table.rowToSectionAndRow(29, &s, row, header);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(row, 7) << "past the last section the outputs stay";
    int flat = 5;
    table.sectionAndRowToRow(&m.sections[2], 1, flat);
    EXPECT_EQ(flat, -1) << "a closed section";
    // Its address lies outside the vector, so no section matches. The result is 0, not the -1 of a
    // closed section, and since flat held -1 before the call, the 0 was written by it.
    Section stranger{1};
    table.sectionAndRowToRow(&stranger, 0, flat);
    EXPECT_EQ(flat, 0) << "a section the model does not have";

    // 50 rows less the 20 shown leaves 30.
    EXPECT_EQ(m.getSectionHeaderShowMoreText(&m.sections[3]), "Show 30 More");
    EXPECT_TRUE(m.sectionShowsMoreOrLess(&m.sections[3]));
    // The toggle flips the model's all flag, which brings the count to 50 rows and a header, 51.
    // The text then offers the way back to the default count.
    table.toggleMoreOrLess(&m.sections[3]);
    EXPECT_EQ(table.sectionRowCount(&m.sections[3]), 51);
    EXPECT_EQ(m.getSectionHeaderShowMoreText(&m.sections[3]), "Show First 20 Results");
}

TEST_F(TableListBox, HeaderRowsSpanTheTableAndPressesToggleThem) {
    Model m;
    m.sections = {{3}, {50, true, true, false, 20}};
    HierarchicalTableListBox table("t", &m);
    table.getHeader().addColumn("a", 1, 100);
    table.getHeader().addColumn("b", 2, 100);
    table.setBounds(0, 0, 400, 300);
    table.updateContent();
    EXPECT_EQ(table.refreshComponentForCell(0, 2, false, nullptr), nullptr) << "only the first column's cell";
    // The returned component belongs to the caller, so a unique_ptr holds it until release() hands
    // it back to the table further down.
    std::unique_ptr<juce::Component> made(table.refreshComponentForCell(0, 1, false, nullptr));
    auto *header = dynamic_cast<HTLBSectionHeaderComponent *>(made.get());
    ASSERT_NE(header, nullptr);
    // The bounds given are those of column 1, 100 wide. The header component widens itself to the
    // table's 400, so one component covers both columns.
    header->setBounds(0, 0, 100, 20);
    EXPECT_EQ(header->getWidth(), 400) << "as wide as the table";
    // An item row's refresh deletes a header component it is offered.
    EXPECT_EQ(table.refreshComponentForCell(1, 1, false, made.release()), nullptr);

    // Section 0 takes flat rows 0 to 3, its header and three items, so the header of section 1 is
    // flat row 4.
    HTLBSectionHeaderComponent second(4, &table, &m, &m.sections[1], false);
    second.setBounds(0, 0, 400, 20);
    (void)second.createComponentSnapshot(second.getLocalBounds()); // paints: places the show-more text
    // The probe at x = 18 has to fall between the triangle and the show-more text. If the text
    // began at 18 or before, the next press would test the wrong area.
    ASSERT_GT(second.getShowMoreLeft(), 18);
    second.mouseDown(qor::test::pointer_at(second, 18, 5));
    EXPECT_TRUE(m.sections[1].open) << "x = 18 is past the triangle and short of the text";
    EXPECT_FALSE(m.sections[1].all);
    // Three pixels into the text, measured from where painting placed it, so the test does not
    // depend on font widths.
    second.mouseDown(qor::test::pointer_at(second, float(second.getShowMoreLeft() + 3), 5));
    EXPECT_TRUE(m.sections[1].all) << "the show-more text shows all";
    second.mouseDown(qor::test::pointer_at(second, 17, 5));
    EXPECT_FALSE(m.sections[1].open) << "x = 17 is the triangle's";
    // A double click at x = 200, well away from the triangle, toggles the section as well: the
    // last press closed it, so it opens.
    second.mouseDoubleClick(qor::test::pointer_at(second, 200, 5));
    EXPECT_TRUE(m.sections[1].open);
}

TEST_F(TableListBox, ArrowsSkipHeadersAndFollowTheWrappingRules) {
    Model m;
    // Flat layout: header 0, items 1 and 2, header 3, items 4 and 5.
    m.sections = {{2}, {2}};
    HierarchicalTableListBox table("t", &m);
    table.setBounds(0, 0, 300, 300);
    table.updateContent();
    const juce::KeyPress down(juce::KeyPress::downKey), up(juce::KeyPress::upKey);

    table.keyPressed(juce::KeyPress(juce::KeyPress::deleteKey));
    ASSERT_EQ(m.heard.size(), 1u);
    // rfind from position 0 is a prefix test. The rest of the line is the toolkit's own name for
    // the key, which the test does not fix.
    EXPECT_EQ(m.heard[0].rfind("nothing selected", 0), 0u) << "Delete with nothing selected";

    table.selectRow(1);
    table.keyPressed(down);
    EXPECT_EQ(table.getSelectedRow(), 2);
    table.keyPressed(down);
    EXPECT_EQ(table.getSelectedRow(), 4) << "past the second header";
    table.keyPressed(down);
    EXPECT_EQ(table.getSelectedRow(), 5);
    table.keyPressed(down);
    EXPECT_EQ(table.getSelectedRow(), 5) << "neither flag: the last row keeps it";
    // With wrapping on, Down from the last row, 5, goes to 1 and not to 0, because flat row 0 is a
    // header that cannot be selected.
    m.selectionIsCircular = true;
    table.keyPressed(down);
    EXPECT_EQ(table.getSelectedRow(), 1) << "round to the first selectable row";
    table.keyPressed(up);
    EXPECT_EQ(table.getSelectedRow(), 5) << "up from the first row under an unselectable header wraps";
    m.selectionIsCircular = false;
    // Up from the first item now clears the selection, which reads as -1, and reports
    // topWasSelected once.
    m.topIsSelectable = true;
    table.selectRow(1);
    table.keyPressed(up);
    EXPECT_EQ(table.getSelectedRow(), -1);
    EXPECT_EQ(m.topCalls, 1);

    // From row 2 the first Up goes to 1 and the second to the header at 0. topIsSelectable is
    // still on, but a selectable header above comes before it.
    m.sections[0].selectableHeader = true;
    table.selectRow(2);
    table.keyPressed(up);
    table.keyPressed(up);
    EXPECT_EQ(table.getSelectedRow(), 0) << "a selectable header takes the selection";
}

TEST_F(TableListBox, TheSelectionStaysWithinOneSection) {
    Model m;
    // Flat layout: header 0, items 1 to 3, header 4, items 5 to 7.
    m.sections = {{3}, {3}};
    HierarchicalTableListBox table("t", &m);
    table.setMultipleSelectionEnabled(true);
    table.setBounds(0, 0, 300, 300);
    table.updateContent();

    table.selectRangeOfRows(1, 3);
    void *s = nullptr;
    juce::SparseSet<int> rows;
    table.getSelectedRowsAndSection(rows, &s);
    EXPECT_EQ(s, &m.sections[0]);
    // juce::Range excludes its end, so (0, 3) means rows 0, 1 and 2.
    EXPECT_EQ(rows.getTotalRange(), juce::Range<int>(0, 3)) << "flat 1 to 3 are rows 0 to 2";

    // Adding a row of the other section drops the first section's rows,
    // which a translation with one section would have named wrongly.
    table.selectRow(6, false, false);
    table.getSelectedRowsAndSection(rows, &s);
    EXPECT_EQ(s, &m.sections[1]);
    // Flat row 6 is row 1 of the second section. The call did not ask for the others to be
    // deselected, yet rows 1 to 3 are gone, because one result can name only one section.
    EXPECT_EQ(table.getSelectedRows().size(), 1);
    EXPECT_TRUE(table.isRowSelected(6));
    // A Shift range from there back into the first section: the clicked
    // row's section keeps its part.
    table.selectRangeOfRows(6, 2, true);
    // The range 6 to 2 covers flat rows 2 to 6. Row 2 was clicked, so section 0 keeps its part,
    // flat 2 and 3, which are its own rows 1 and 2.
    EXPECT_EQ(table.getSelectedRows().getTotalRange(), juce::Range<int>(2, 4));
    table.getSelectedRowsAndSection(rows, &s);
    EXPECT_EQ(s, &m.sections[0]);
    EXPECT_EQ(rows.getTotalRange(), juce::Range<int>(1, 3));
    // And forwards over the second header, which takes no selection.
    table.selectRangeOfRows(2, 6, true);
    // Row 6 is the clicked end this time, so of flat rows 2 to 6 only 5 and 6 stay. Row 4 is the
    // header between the sections.
    EXPECT_EQ(table.getSelectedRows().getTotalRange(), juce::Range<int>(5, 7));
}

TEST_F(TableListBox, TheHeaderMenuOffersAutoSizingWhenItCan) {
    Model m;
    m.sections = {{3}};
    HierarchicalTableListBox table("t", &m);
    table.setBounds(0, 0, 300, 200);
    auto &header = table.getHeader();
    header.addColumn("a", 1, 100, 30, -1, juce::TableHeaderComponent::defaultFlags);
    header.addColumn("b", 2, 100, 30, -1, juce::TableHeaderComponent::defaultFlags);
    auto items = [&](int column) {
        juce::PopupMenu menu;
        header.addMenuItems(menu, column);
        std::vector<std::pair<int, bool>> out;
        // The iterator also stops at separators, so they count towards the size of the result.
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
            out.emplace_back(it.getItem().itemID, it.getItem().isEnabled);
        return out;
    };
    auto first = items(1);
    ASSERT_GE(first.size(), 4u) << "the two commands, a separator, the toolkit's items";
    EXPECT_EQ(first[0], std::make_pair(HierarchicalTableHeaderComponent::autoSizeThisColumn, true));
    EXPECT_EQ(first[1], std::make_pair(HierarchicalTableHeaderComponent::autoSizeAllColumns, true));
    // Column id 0 stands for a click outside any column, so the command for this column is listed
    // but disabled.
    EXPECT_FALSE(items(0)[0].second) << "no column clicked";

    // The model answers 40 + 2 for column 2, which is above the minimum of 30, so the width
    // becomes 42.
    header.reactToMenuItem(HierarchicalTableHeaderComponent::autoSizeThisColumn, 2);
    EXPECT_EQ(header.getColumnWidth(2), 42);
    // The measured widths would be 41 and 42, 83 in all. They are then stretched to the visible
    // width, and the tolerance of 1 allows for rounding when the space is shared out.
    header.reactToMenuItem(HierarchicalTableHeaderComponent::autoSizeAllColumns, 0);
    EXPECT_NEAR(header.getColumnWidth(1) + header.getColumnWidth(2), table.getVisibleContentWidth(), 1)
        << "then fitted to the list's width";

    // With no visible column there is nothing to measure, so the command for all columns is
    // disabled too.
    header.setColumnVisible(1, false);
    header.setColumnVisible(2, false);
    EXPECT_FALSE(items(0)[1].second) << "every column hidden";
}

TEST_F(TableListBox, ThePointerEntersMovesInAndLeavesARow) {
    Model m;
    // Without a header, flat rows and section rows have the same numbers.
    m.sections = {{3, true, false}};
    HierarchicalTableListBox table("t", &m);
    table.setRowHeight(20);
    table.setHeaderHeight(20);
    for (int id = 1; id <= 3; id++)
        table.getHeader().addColumn(juce::String(id), id, 100);
    table.setBounds(0, 0, 320, 200);
    table.updateContent();
    // Row components exist only for rows in view, so the bounds and updateContent have to come
    // first.
    juce::Component *row = table.getComponentForRowNumber(1);
    ASSERT_NE(row, nullptr);
    // The listener hears every component inside the table: here the row
    // component of flat row 1, across its three cells and out.
    juce::MouseListener &pointer = table.getCellPointer();
    pointer.mouseEnter(qor::test::pointer_at(*row, 10, 5));
    pointer.mouseMove(qor::test::pointer_at(*row, 150, 5));
    pointer.mouseMove(qor::test::pointer_at(*row, 250, 5));
    // Crossing columns inside a row is reported as moves, with no exit and enter in between. The
    // exit names column 1, where the row was entered, although the pointer was last over column 3.
    pointer.mouseExit(qor::test::pointer_at(*row, 250, 500));
    const std::vector<std::string> expected = {"enter 0/1/1", "move 0/1/2", "move 0/1/3", "exit 0/1/1"};
    EXPECT_EQ(m.heard, expected);

    // Into the next row: the first row is left, the next entered.
    m.heard.clear();
    pointer.mouseEnter(qor::test::pointer_at(*row, 10, 5));
    // The position is relative to row 1, which is 20 high, so y = 25 is five pixels into row 2. A
    // single move is enough to produce both the exit and the enter.
    pointer.mouseMove(qor::test::pointer_at(*row, 10, 25));
    EXPECT_EQ(m.heard, (std::vector<std::string>{"enter 0/1/1", "exit 0/1/1", "enter 0/2/1"}));
}

} // namespace
