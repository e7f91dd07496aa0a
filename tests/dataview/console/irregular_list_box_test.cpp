// The irregular list box off the desktop: row geometry, the pool of row
// components, selection by keys and clicks, scrolling, and drags.
#include "dataview/console/irregular_list_box.h"

#include "support/headless_view.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace qor::test {
namespace {

// A model driven by one vector: each entry of lines is a row and its value is that row's height in
// lines. The other vectors log the calls the box makes, in order, so a test can check how often it
// was told something as well as what.
struct Rows : IrregularListBoxModel {
    std::vector<int> lines;
    std::vector<int> notices;
    std::vector<int> clicked;
    juce::var drag;
    int getNumRows() override { return static_cast<int>(lines.size()); }
    // The index is not checked, so the row must be below lines.size(). The tests therefore call
    // updateContent right after changing lines, before asking the box anything else.
    int getLinesForRow(int row) override { return lines[static_cast<size_t>(row)]; }
    void paintListBoxItem(int, juce::Graphics &, int, int, bool) override {}
    void selectedRowsChanged(int last) override { notices.push_back(last); }
    void listBoxItemClicked(int row, const juce::MouseEvent &) override { clicked.push_back(row); }
    // Hands back whatever the test put in drag; left alone, that is a void var.
    juce::var getDragSourceDescription(const juce::SparseSet<int> &) override { return drag; }
};

// Builds a single click at (5, 5) inside the component, with the press and the current position
// the same and the dragged flag off. The event goes straight to mouseDown and mouseUp, so no
// window or real mouse is needed.
juce::MouseEvent click(juce::Component &c, juce::ModifierKeys mods = {}) {
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {5, 5}, mods, 0.0f,
                            0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, {5, 5}, now, 1, false);
}

// Finds a row's component by geometry, since pooled components are not tied to a row number.
// getRowPosition counts from the box, the children from the scrolled content, so the viewport's
// own offset is taken off before comparing. Returns null when the row has no visible component,
// which callers must check.
juce::Component *row_component(IrregularListBox &box, int row) {
    auto *content = box.getViewport().getViewedComponent();
    for (auto *child : content->getChildren())
        if (child->getY() == box.getRowPosition(row, false).getY() - box.getViewport().getY() &&
            child->isVisible() && child->getHeight() == box.getRowHeight(row))
            return child;
    return nullptr;
}

// As an owner does: the box shown, and its content read.
void show(IrregularListBox &box) {
    box.setVisible(true);
    box.updateContent();
}

class ListBoxTest : public ::testing::Test {
protected:
    MessageThreadForTest toolkit;
    Rows rows;
};

TEST_F(ListBoxTest, RowsSpanWholeLines) {
    rows.lines = {1, 3, 2, 1};
    IrregularListBox box("list", &rows);
    // With 20 pixels a line, the rows of 1, 3, 2 and 1 lines start at 0, 20, 80 and 120 and end at
    // 140.
    box.setLineHeight(20);
    box.setBounds(0, 0, 200, 80);
    show(box);
    EXPECT_EQ(box.getRowHeight(1), 60);
    EXPECT_EQ(box.getRowPosition(1, false),
              juce::Rectangle<int>(0, 20, box.getVisibleRowWidth(), 60));
    EXPECT_EQ(box.getRowPosition(2, false).getY(), 80);
    // Row 1 covers 20 to 79, so 79 is its last pixel and 80 would already be row 2.
    EXPECT_EQ(box.getRowContainingPosition(10, 79), 1);
    EXPECT_EQ(box.getRowContainingPosition(10, 0), 0);
    // A point left of the rows or below their end at 140 belongs to no row and gives -1.
    EXPECT_EQ(box.getRowContainingPosition(-1, 10), -1);
    EXPECT_EQ(box.getRowContainingPosition(10, 500), -1);
    // Rows 0 and 1 fill the view: two components, pooled.
    EXPECT_EQ(box.getFirstVisibleRow(), 0);
    // Row 0 takes 20 pixels and row 1 takes 60, which fills the 80 of the view exactly. Row 2
    // starts at the bottom edge and gets no component.
    EXPECT_EQ(box.getNumRowComponents(), 2);

    // A view position on a boundary makes the upper row the first visible.
    box.getViewport().setViewPosition(0, 20);
    EXPECT_EQ(box.getFirstVisibleRow(), 0);
    box.getViewport().setViewPosition(0, 21);
    EXPECT_EQ(box.getFirstVisibleRow(), 1);

    // An emptied list has no first row and no row under any point. The End key is still taken as
    // handled, though there is no last row to select.
    rows.lines.clear();
    box.updateContent();
    EXPECT_EQ(box.getFirstVisibleRow(), -1);
    EXPECT_EQ(box.getRowContainingPosition(10, 10), -1);
    EXPECT_TRUE(box.keyPressed(juce::KeyPress(juce::KeyPress::endKey)));
    EXPECT_EQ(box.getSelectedRows().size(), 0);
}

TEST_F(ListBoxTest, KeysMoveAndExtendTheSelection) {
    rows.lines = std::vector<int>(10, 1);
    IrregularListBox box("list", &rows);
    box.setLineHeight(20);
    box.setBounds(0, 0, 200, 100);
    show(box);
    box.setMultipleSelectionEnabled(true);
    struct Step {
        juce::KeyPress key;
        std::vector<int> selected;
    };
    const juce::ModifierKeys shift(juce::ModifierKeys::shiftModifier);
    // The steps share one box, so each starts from the selection the step before it left. With
    // nothing selected the first Down lands on row 1, not row 0. Shift extends: from row 1 it
    // gives 1 and 2, and after Home, Shift and End take all ten. A plain key drops the range
    // again.
    const std::vector<Step> steps = {
        {juce::KeyPress(juce::KeyPress::downKey), {1}},
        {juce::KeyPress(juce::KeyPress::downKey), {2}},
        {juce::KeyPress(juce::KeyPress::upKey), {1}},
        {juce::KeyPress(juce::KeyPress::downKey, shift, 0), {1, 2}},
        {juce::KeyPress(juce::KeyPress::endKey), {9}},
        {juce::KeyPress(juce::KeyPress::homeKey), {0}},
        {juce::KeyPress(juce::KeyPress::endKey, shift, 0), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.key.getTextDescription());
        EXPECT_TRUE(box.keyPressed(step.key));
        std::vector<int> selected;
        for (int i = 0; i < box.getSelectedRows().size(); ++i)
            selected.push_back(box.getSelectedRow(i));
        EXPECT_EQ(selected, step.selected);
    }
    // Moving to the end scrolled the last row into view.
    const auto last = box.getRowPosition(9, true);
    EXPECT_GE(last.getY(), 0);
    EXPECT_LE(last.getBottom(), box.getViewport().getViewHeight() + 1)
        << box.getViewport().getViewPositionY() << " " << box.getViewport().getViewHeight();

    // Starts from an empty selection, so the ten rows counted below come from the select-all key
    // alone.
    box.deselectAllRows();
    rows.notices.clear();
    EXPECT_TRUE(box.keyPressed(juce::KeyPress('a', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_EQ(box.getSelectedRows().size(), 10);
    EXPECT_EQ(box.getLastRowSelected(), 9);
    box.setMultipleSelectionEnabled(false);
    // Without multiple selection the key is left unhandled, and false lets it travel on to whoever
    // else wants it.
    EXPECT_FALSE(box.keyPressed(juce::KeyPress('a', juce::ModifierKeys::commandModifier, 0)));
}

TEST_F(ListBoxTest, ShrinkingDropsSelectedRowsWithOneNotice) {
    rows.lines = std::vector<int>(6, 1);
    IrregularListBox box("list", &rows);
    box.setBounds(0, 0, 200, 100);
    show(box);
    box.setMultipleSelectionEnabled(true);
    box.selectRangeOfRows(1, 5, false);
    // Forgets the notices of the selection itself, so that what is counted below comes from
    // updateContent.
    rows.notices.clear();
    rows.lines.resize(3);
    box.updateContent();
    // Rows 3 to 5 are gone and 1 and 2 stay selected. The last selected row, 5, no longer exists,
    // so the first of those left, 1, takes its place and is what the single notice carries.
    EXPECT_EQ(rows.notices, std::vector<int>{1});
    EXPECT_EQ(box.getSelectedRows().size(), 2);
    EXPECT_EQ(box.getLastRowSelected(), 1);
}

TEST_F(ListBoxTest, ClickingTheFirstOrLastWholeRowDoesNotScroll) {
    rows.lines = {1, 3, 1, 3, 1, 1};
    IrregularListBox box("list", &rows);
    box.setLineHeight(20);
    // Row 1 spans 20 to 80 and the view ends at 70, so its lowest 10 pixels are cut off. A click
    // must leave the view at 0 even so, for the row would otherwise move under the mouse.
    box.setBounds(0, 0, 200, 70);
    show(box);
    // Row 1 (three lines) is the last whole row, partly in view.
    juce::Component *tall = row_component(box, 1);
    ASSERT_NE(tall, nullptr);
    tall->mouseDown(click(*tall));
    tall->mouseUp(click(*tall));
    EXPECT_EQ(box.getLastRowSelected(), 1);
    EXPECT_EQ(box.getViewport().getViewPositionY(), 0);
    // A press and a release together make one click notice, not two.
    EXPECT_EQ(rows.clicked, std::vector<int>{1});
    // The keyboard brings it into view.
    box.selectRow(0);
    // Down from row 0 selects the same row as the click did, but this time the view has to move
    // for its bottom edge at 80 to show.
    EXPECT_TRUE(box.keyPressed(juce::KeyPress(juce::KeyPress::downKey)));
    EXPECT_EQ(box.getLastRowSelected(), 1);
    EXPECT_GT(box.getViewport().getViewPositionY(), 0);
}

TEST_F(ListBoxTest, APopupClickKeepsAMultipleSelection) {
    rows.lines = std::vector<int>(4, 1);
    IrregularListBox box("list", &rows);
    box.setBounds(0, 0, 200, 100);
    show(box);
    box.setMultipleSelectionEnabled(true);
    box.selectRangeOfRows(0, 2, false);
    // Row 1 lies inside the selected range 0 to 2. A plain click there could reduce the selection
    // to it, while the right button must leave all three for a menu to act on, and the model still
    // hears of the click.
    juce::Component *row = row_component(box, 1);
    ASSERT_NE(row, nullptr);
    const juce::ModifierKeys right(juce::ModifierKeys::rightButtonModifier);
    row->mouseDown(click(*row, right));
    row->mouseUp(click(*row, right));
    EXPECT_EQ(box.getSelectedRows().size(), 3);
    EXPECT_EQ(rows.clicked, std::vector<int>{1});
}

TEST_F(ListBoxTest, AnEmptyDragDescriptionStartsNoDrag) {
    rows.lines = std::vector<int>(3, 1);
    // The box looks for a drag container among its parents, so the holder has to be both a
    // component and a container. Without it no drag could start at all and the check below would
    // prove nothing.
    struct Holder : juce::Component, juce::DragAndDropContainer {};
    Holder holder;
    IrregularListBox box("list", &rows);
    holder.addAndMakeVisible(box);
    holder.setBounds(0, 0, 200, 100);
    box.setBounds(0, 0, 200, 100);
    show(box);
    box.selectRow(0);
    juce::Component *row = row_component(box, 0);
    ASSERT_NE(row, nullptr);
    // A var holding a string is not void, unlike the default one, so the box has to look at the
    // text and not just at whether a description was given.
    rows.drag = juce::String();
    const juce::Time now = juce::Time::getCurrentTime();
    // The press was at x 5 and the pointer is now at x 30 with the dragged flag on, so the
    // movement itself gives no reason to hold the drag back.
    juce::MouseEvent drag(juce::Desktop::getInstance().getMainMouseSource(), {30, 5}, {}, 0.0f,
                          0.0f, 0.0f, 0.0f, 0.0f, row, row, now, {5, 5}, now, 1, true);
    row->mouseDrag(drag);
    EXPECT_FALSE(holder.isDragAndDropActive());
}

} // namespace
} // namespace qor::test
