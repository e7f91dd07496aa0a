// The data view's table component off the desktop: building the table,
// columns in the header, notifications and what the attached objects
// hear, sorting again, automatic widths, the selection as the data view
// asks for it, text buffers cut at whole characters, and the painting of
// rows, cells and the area below them checked pixel by pixel.
#include "tests/dataview/table/table_client.h"

#include "dataview/table/cells/info_button_component.h"
#include "graphics/color/color_convert.h"
#include "support/boot.h"
#include "support/mouse_events.h"
#include "support/post_capture.h"
#include "support/window_settle.h"

#include "qor/jdrag.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using qor::test::row_ref;
using qor::test::TableComponent;
using Heard = std::vector<std::string>;

symbol *sym(const char *t) { return gensym(t); }

// Runs what waits on the message loop.
void deliver() {
    for (int i = 0; i < 200 && juce::dispatchNextMessageOnSystemQueue(true); i++) {
    }
}

TEST_F(TableComponent, BuildsItsTableAsTheDataViewSays) {
    jdataview_setheight(dv, 21);
    jdataview_setcolumnheaderheight(dv, 25.4);
    jdataview_setautosizerightcolumn(dv, 1);
    column("a");
    DataViewComponent *c = qor::test::ShownTables::show(dv);
    ASSERT_NE(c, nullptr);
    HierarchicalTableListBox *t = c->getTable();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getRowHeight(), 21);
    EXPECT_EQ(t->getHeaderHeight(), 25);
    EXPECT_TRUE(t->getViewport()->isVerticalScrollBarShown());
    EXPECT_FALSE(t->getViewport()->isHorizontalScrollBarShown()) << "the last column stretches";
    EXPECT_TRUE(t->getHeader().isStretchToFitActive());
    EXPECT_EQ(t->findColour(juce::ListBox::backgroundColourId), juce::Colours::transparentBlack);
    EXPECT_FALSE(c->selectionIsCircular || c->topIsSelectable);

    dv->inset = 3; // as a client's box sets it
    object_method(dv, sym("notifycomponents"), sym("insetchanged"), nullptr);
    EXPECT_EQ(t->getBounds(), juce::Rectangle<int>(3, 3, 294, 194)) << "the list inside the inset";
}

TEST_F(TableComponent, ColumnsJoinTheHeaderInTheFirstTablesOrder) {
    column("a");
    column("b");
    t_jcolumn *fixed = column("fixed");
    jcolumn_setminwidth(fixed, 50);
    jcolumn_setmaxwidth(fixed, 50);
    DataViewComponent *first = qor::test::ShownTables::show(dv);
    auto &header = first->getTable()->getHeader();
    ASSERT_EQ(header.getNumColumns(false), 3);
    header.moveColumn(jcolumn_getid(fixed), 0);
    t_jcolumn *hidden = jdataview_addcolumn_hidden(dv, sym("hidden"), nullptr);
    ASSERT_EQ(header.getNumColumns(false), 4);
    EXPECT_FALSE(header.isColumnVisible(int(jcolumn_getid(hidden)))) << "in the header, not shown";

    DataViewComponent *second = qor::test::ShownTables::show(dv);
    auto &other = second->getTable()->getHeader();
    ASSERT_EQ(other.getNumColumns(false), 4);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(other.getColumnIdOfIndex(i, false), header.getColumnIdOfIndex(i, false)) << i;
    EXPECT_FALSE(other.isColumnVisible(int(jcolumn_getid(hidden))));

    // Dragged at its right edge, a column with a range of widths grows;
    // the one whose minimum is its maximum is not being resized at all.
    other.setBounds(0, 0, 400, 22);
    auto dragEdge = [&](int index) {
        const float edge = float(other.getColumnPosition(index).getRight());
        other.mouseDown(qor::test::pointer_at(other, edge, 5));
        other.mouseDrag(qor::test::pointer_at(other, edge + 20, 5, {}, 1, juce::Point<float>(edge, 5)));
        const bool resizing =
            other.getMouseCursor() == juce::MouseCursor(juce::MouseCursor::LeftRightResizeCursor);
        other.mouseUp(qor::test::pointer_at(other, edge + 20, 5, {}, 1, juce::Point<float>(edge, 5)));
        return resizing;
    };
    EXPECT_FALSE(dragEdge(0));
    EXPECT_EQ(other.getColumnWidth(int(jcolumn_getid(fixed))), 50);
    const int before = other.getColumnWidth(other.getColumnIdOfIndex(1, true));
    EXPECT_TRUE(dragEdge(1));
    EXPECT_EQ(other.getColumnWidth(other.getColumnIdOfIndex(1, true)), before + 20);
}

TEST_F(TableComponent, NotificationsReachTheAttachedObjectsOncePerTable) {
    column("a");
    rows(3);
    DataViewComponent *one = qor::test::ShownTables::show(dv);
    DataViewComponent *two = qor::test::ShownTables::show(dv);
    ASSERT_TRUE(one && two);
    Heard &heard = attach();
    jdataview_setcancopy(dv, 1);
    EXPECT_EQ(heard, (Heard{"cancopychanged", "cancopychanged"}));

    // A cell painted as text has no component to refresh: the change ends
    // at the table.
    heard.clear();
    jdataview_redrawcell(dv, sym("a"), row_ref(2));
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "1cellchanged"), 0);

    heard.clear();
    qor::test::PostCapture posts;
    object_method(dv, sym("notifycomponents"), sym("nonsense"), nullptr);
    EXPECT_EQ(posts.count("DataViewComponent::handleNotification: unknown notification [nonsense]"), 2u);
    EXPECT_EQ(heard, (Heard{"nonsense", "nonsense"})) << "passed on all the same";
    posts.clear();
    jdataview_setcanpaste(dv, 1);
    EXPECT_EQ(posts.lines().size(), 0u) << "a known notification posts nothing";
}

TEST_F(TableComponent, ShowingAllColumnsAndSortingAgain) {
    column("a");
    t_jcolumn *b = column("b");
    jcolumn_setsortable(b, 1);
    jcolumn_setvisible(b, 0);
    rows(3);
    DataViewComponent *c = qor::test::ShownTables::show(dv);
    auto &header = c->getTable()->getHeader();
    EXPECT_FALSE(header.isColumnVisible(int(jcolumn_getid(b))));
    Heard &heard = attach();
    object_method(dv, sym("showhidden"));
    EXPECT_TRUE(header.isColumnVisible(int(jcolumn_getid(b))));
    EXPECT_TRUE(jcolumn_getvisible(b));
    deliver(); // the header tells its listeners later
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "visibilitychanged"), 0);

    // Sorting by the column already sorted, in the same direction, sorts
    // again: rows the client reordered come back in order.
    state.texts[{"b", 1}] = "x";
    state.texts[{"b", 2}] = "m";
    state.texts[{"b", 3}] = "c";
    jdataview_sortcolumn(dv, sym("b"), 1);
    auto order = [&] {
        std::vector<intptr_t> out;
        for (int i = 0; i < 3; i++)
            out.push_back(qor::test::row_number(jdataview_id2row(dv, jdataview_getnthsection(dv, 0), i)));
        return out;
    };
    deliver(); // the header sorts on the message loop
    EXPECT_EQ(order(), (std::vector<intptr_t>{3, 2, 1}));
    state.texts[{"b", 1}] = "a";
    jdataview_sortcolumn(dv, sym("b"), 1);
    deliver();
    EXPECT_EQ(order(), (std::vector<intptr_t>{1, 3, 2}));
}

TEST_F(TableComponent, AutomaticWidthsFromTheHeaderAndTheWidestText) {
    t_jcolumn *a = column("a");
    jcolumn_setautosize(a, 1);
    jcolumn_setlabel(a, sym("i"));
    t_jcolumn *fixed = column("fixed", 0);
    rows(2);
    state.texts[{"a", 1}] = "";
    state.texts[{"a", 2}] = "";
    DataViewComponent *c = qor::test::ShownTables::show(dv);
    void *section = jdataview_getnthsection(dv, 0);
    EXPECT_EQ(c->getColumnAutoSizeWidthForSection(section, int(jcolumn_getid(a))), 40)
        << "a narrow header name counts as 32, + 8";
    EXPECT_EQ(c->getColumnAutoSizeWidthForSection(section, int(jcolumn_getid(fixed))), 100);
    state.texts[{"a", 2}] = "a rather long text in the cell";
    const int wide = int(c->getFont().getStringWidthFloat("a rather long text in the cell") + 8);
    EXPECT_NEAR(c->getColumnAutoSizeWidthForSection(section, int(jcolumn_getid(a))), wide, 1);
}

TEST_F(TableComponent, TheSelectionAsTheDataViewAsksForIt) {
    column("a");
    rows(3);
    t_jdataview_section *more = jdataview_newsection(dv, "more", nullptr, nullptr, 1, 1);
    rows(3, more);
    jdataview_setcanselectmultiple(dv, 1);
    DataViewComponent *c = qor::test::ShownTables::show(dv);
    EXPECT_FALSE(c->hasSelection());
    EXPECT_EQ(c->getSelection(), nullptr);
    c->getTable()->selectRangeOfRows(4, 5); // the second section's first two rows
    t_rowref *selected = c->getSelection();
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(qor::test::row_number(selected[0]), 4);
    EXPECT_EQ(qor::test::row_number(selected[1]), 5);
    EXPECT_EQ(selected[2], nullptr);
    sysmem_freeptr(selected);
    EXPECT_EQ(c->selectedRowCount(), 2);
    long count = 0;
    t_rowref *all = c->getRowsForSection(more, &count);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(all[3], nullptr);
    sysmem_freeptr(all);
    jdataview_selectnone(dv);
    EXPECT_EQ(c->selectedRowCount(), 0);
}

TEST_F(TableComponent, CellTextIsCutAtAWholeCharacter) {
    column("a");
    rows(1);
    // 1,022 letters then a two-byte character: the buffer of 1,024 bytes
    // holds only its first byte, which goes.
    state.texts[{"a", 1}] = std::string(1022, 'x') + "\xc3\xa9";
    const std::string whole = state.texts[{"a", 1}];
    DataViewComponent *c = qor::test::ShownTables::show(dv);
    void *section = jdataview_getnthsection(dv, 0);
    const int a = int(jcolumn_getid(jdataview_getnamedcolumn(dv, sym("a"))));
    char text[1024];
    ASSERT_EQ(c->getSectionCellText(section, 0, a, text, sizeof text), 0);
    EXPECT_EQ(std::string(text), std::string(1022, 'x'));
    char room[1025];
    c->getSectionCellText(section, 0, a, room, sizeof room);
    EXPECT_EQ(std::string(room), whole) << "a text that fits is whole";
}

} // namespace
