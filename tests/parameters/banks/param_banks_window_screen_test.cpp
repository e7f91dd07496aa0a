// The bank window on the test's own X server, as a user meets it: opened
// by the hub's "showbankswindow" with its title and a row per bank,
// unnamed banks shown by number, filler banks in the disabled colour, a
// bank added after the selected one, a selection of two removed, a slot
// emptied from its menu, the rows kept as copies while a controller edit
// frees the banks they showed, and the window reopened at the rectangle
// it had when closed.
#include "../hub/hub_fixture.h"

#include "dataview/table/data_view_component.h"
#include "dataview/table/hierarchical_table_list_box.h"
#include "dataview/table/jdataview_internal.h"
#include "parameters/banks/param_banks_window.h"
#include "parameters/banks/parameter_banks.h"
#include "support/document_window_harness.h"
#include "support/test_theme.h"
#include "support/window_settle.h"
#include "tests/dataview/table/table_in_window.h"
#include "windows/wind/qor_top_level_window.h"

#include "qor/attrprops.h"
#include "qor/jdataview.h"
#include "qor/scheduler.h"

#include <memory>
#include <string>
#include <vector>

namespace qor::test::hubtest {
namespace {

// A real bank window is opened on the display and compared with the banks held by the hub. Tests
// make banks through the controller call or the window's own commands; names() then reads the hub,
// while text() and cell() read the table on screen. show() has to come first, because dv(), row()
// and the other table helpers go through the open window. Commands and table edits are followed by
// refresh(), which runs the queued work before anything is read, whereas controller edits are read
// without it. The theme gives disabled text a red of 160, which the colour check relies on.
const ThemeColour kTheme[] = {
    {"inspector_background", 250, 250, 250},
    {"refbar_stripe2", 235, 235, 235},
    {"inspector_selectedrow", 150, 180, 240},
    {"inspector_header_background", 200, 200, 200},
    {"inspector_headerline", 120, 120, 120},
    {"qorwindow_posttext", 10, 40, 90},
    {"inspector_disabled_text", 160, 160, 160},
};

class BankWindowOnScreen : public HubTest {
protected:
    void SetUp() override {
        harness = std::make_unique<DocumentWindowHarness>();
        HubTest::SetUp();
        // A missing display skips the test, but a display on which the harness cannot get ready is
        // a failure. TearDown runs in either case, so it has to cope with a window that was never
        // opened.
        if (harness->no_display())
            GTEST_SKIP() << harness->failure();
        ASSERT_TRUE(harness->ready()) << harness->failure();
        install_theme(kTheme);
        host::make_device(p, "liveowner");
        cutoff = param({"cutoff", 1});
        reso = param({"reso", 2});
        ASSERT_TRUE(cutoff && reso);
        gather_swap();
        ASSERT_NE(param_banks_getbanks(hub()), nullptr);
        // Starting with no banks means that the row numbers and counts in a test come from its own
        // calls alone.
        param_banks_clear(hub());
    }
    void TearDown() override {
        // There may be no window, either because none was opened or because the test closed it.
        // Otherwise freeing its patcher closes it, and the queue is run while the harness and the
        // hub still exist.
        if (t_param_banks_window *w = window(); w && w->patcher)
            object_free(w->patcher);
        sched_dequeue();
        harness.reset();
        HubTest::TearDown();
    }

    // The pointer is read from the hub's record on each call and not kept, so it is null after
    // closing and follows a reopened window.
    t_param_banks_window *window() {
        return reinterpret_cast<t_param_banks_window *>(rec()->bankwindow);
    }
    // An index of -1 appends. An index beyond the end leaves filler banks in between, and an empty
    // name leaves the bank unnamed.
    void bank(qlong index, const char *name, std::vector<const char *> slots = {}) {
        std::vector<atom> a(slots.size());
        for (size_t i = 0; i < slots.size(); i++)
            atom_setsym(&a[i], S(slots[i]));
        ASSERT_EQ(param_banks_newbank_fromcontroller(hub(), nullptr, index, S(name), qlong(a.size()),
                                                     a.data()),
                  0);
    }
    // Opens the window through the hub, hands its native window to the harness and lets it settle
    // before looking for the table. On failure it records the reason and returns null, so callers
    // assert on the result before using the other helpers.
    DataViewComponent *show() {
        call("showbankswindow");
        t_param_banks_window *w = window();
        object *wind = nullptr;
        if (w && w->view)
            object_method(w->view, gensym("getwind"), &wind);
        if (!wind || !harness->adopt(wind)) {
            ADD_FAILURE() << "no window shown: " << harness->failure();
            return nullptr;
        }
        settle_windows();
        return table_in(*harness->window());
    }
    t_jdataview *dv() { return window()->table->dv; }
    void *section() { return jdataview_getnthsection(dv(), 0); }
    // This is the window's own copy of a bank, not the hub's, and its address is what
    // jdataview_row2id turns into a row id. The index is not checked and must be below the number
    // of rows.
    param_bank *row(qlong i) { return (*window()->rows)[size_t(i)].get(); }
    int column(const char *name) {
        return int(jcolumn_getid(jdataview_getnamedcolumn(dv(), S(name))));
    }
    // Asks the component for the text it would show in the cell, so the result includes display
    // forms such as "Bank 3" that are not stored as the bank's name.
    std::string text(DataViewComponent *c, qlong r, const char *col) {
        char out[128] = "";
        c->getSectionCellText(section(), int(jdataview_row2id(dv(), row(r), nullptr)), column(col),
                              out, sizeof out);
        return out;
    }
    // The cell's area is given relative to the table, but clicks are made in window coordinates,
    // so it is converted before its centre is taken.
    juce::Point<float> cell(DataViewComponent *c, qlong r, const char *col) {
        HierarchicalTableListBox *t = c->getTable();
        const juce::Rectangle<int> area = t->getSectionCellPosition(
            section(), column(col), int(jdataview_row2id(dv(), row(r), nullptr)), true);
        return harness->window()->getLocalArea(t, area).getCentre().toFloat();
    }
    // Taken from the hub, so an unnamed bank appears as an empty string here and not by its
    // number.
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (qlong i = 0; i < param_banks_getbankcount(hub()); i++)
            out.push_back(param_banks_getbankname(hub(), i)->name);
        return out;
    }
    // The queue runs first because its work can change the rows; the windows then settle on the
    // new state.
    void refresh() {
        sched_dequeue();
        settle_windows();
    }

    std::unique_ptr<DocumentWindowHarness> harness;
    param_object *cutoff = nullptr, *reso = nullptr;
};

TEST_F(BankWindowOnScreen, TheWindowListsTheBanksByNameAndNumber) {
    bank(0, "Best", {"cutoff"});
    // Only bank 0 exists at this point, so asking for index 2 leaves a filler at 1 and gives three
    // rows from two calls. The unnamed bank shows its index plus one, "Bank 3".
    bank(2, "", {"-", "reso"});
    DataViewComponent *c = show();
    ASSERT_NE(c, nullptr);
    // The title falls back to "[unknown]" for a patcher whose name is null or empty, and the
    // expected string is built the same way.
    symbol *name = object_attr_getsym(p, S("name"));
    EXPECT_EQ(harness->window()->getName().toStdString(),
              std::string("Parameter Banks in ") +
                  (name && name->name[0] ? name->name : "[unknown]"));
    ASSERT_EQ(c->getTable()->getNumRows(), 3);
    struct Case {
        qlong row;
        const char *column, *expected;
    };
    const Case cases[] = {
        {0, "bankname", "Best"}, {0, "param1", "cutoff"}, {0, "param2", "-"},
        {2, "bankname", "Bank 3"}, {2, "param2", "reso"}, {1, "bankname", "Bank 2"},
    };
    for (const Case &k : cases)
        EXPECT_EQ(text(c, k.row, k.column), k.expected) << k.row << " " << k.column;
    // The filler's text is drawn in the disabled colour, the others not.
    jrgba colour = {0, 0, 0, 1};
    // The colour goes in as black and is changed only where the table wants another. The filler
    // comes back with a red of 160/255, about 0.627, while the named bank below keeps its 0.
    object_method(window()->table, S("getcelltextcolor"), S("bankname"), row(1), &colour);
    EXPECT_NEAR(colour.red, 160 / 255.0, 0.01) << "the filler";
    jrgba plain = {0, 0, 0, 1};
    object_method(window()->table, S("getcelltextcolor"), S("bankname"), row(0), &plain);
    EXPECT_EQ(plain.red, 0);
    object *first = rec()->bankwindow;
    call("showbankswindow");
    EXPECT_EQ(rec()->bankwindow, first) << "opened again, the same window";
}

TEST_F(BankWindowOnScreen, AddingFollowsTheSelectionAndRemovingTakesEverySelectedBank) {
    for (const char *n : {"A", "B", "C"})
        bank(-1, n);
    DataViewComponent *c = show();
    ASSERT_NE(c, nullptr);
    harness->click(cell(c, 1, "bankname"));
    ASSERT_EQ(jdataview_selectedrowcount(dv()), 1);
    EXPECT_EQ(object_commandenabled(window(), S("removebank")), 1);
    // Row 1, "B", is selected, so the new unnamed bank must land at index 2 and push "C" to 3.
    object_handlecommand(window(), S("addbank"), nullptr, nullptr, nullptr);
    refresh();
    EXPECT_EQ(names(), (std::vector<std::string>{"A", "B", "", "C"}))
        << "the new bank comes right after the selected one";
    ASSERT_EQ(c->getTable()->getNumRows(), 4);
    // The second row joins the selection as the table's own range would
    // take it.
    harness->click(cell(c, 2, "bankname"));
    // The final false keeps the row that was just clicked in the selection; without it the count
    // of two would not be reached.
    c->getTable()->selectRow(int(jdataview_row2id(dv(), row(1), nullptr)), true, false);
    settle_windows();
    ASSERT_EQ(jdataview_selectedrowcount(dv()), 2);
    // The selected rows 1 and 2 are "B" and the unnamed bank, so "A" and "C" remain.
    object_handlecommand(window(), S("removebank"), nullptr, nullptr, nullptr);
    refresh();
    EXPECT_EQ(names(), (std::vector<std::string>{"A", "C"}));
    EXPECT_EQ(c->getTable()->getNumRows(), 2);
    object_handlecommand(window(), S("addbank"), nullptr, nullptr, nullptr);
    refresh();
    EXPECT_EQ(param_banks_getbankcount(hub()), 3) << "without a selection, at the end";
}

TEST_F(BankWindowOnScreen, AnEditSentFromTheTableIsTestedAndAppliedByTheHub) {
    bank(-1, "A", {"cutoff", "reso"});
    DataViewComponent *c = show();
    ASSERT_NE(c, nullptr);
    atom none;
    atom_setsym(&none, S("--"));
    // The edit is sent as the table's own message in place of typing. "--" is the menu's word for
    // an empty slot, which the hub stores as "-".
    object_method(window()->table, S("banks_setvalue"), S("param1"), row(0), qlong(1), &none);
    atom renamed;
    atom_setsym(&renamed, S("Lead"));
    object_method(window()->table, S("banks_setvalue"), S("bankname"), row(0), qlong(1), &renamed);
    atom unknown;
    atom_setsym(&unknown, S("nosuch"));
    // This edit names an unknown parameter and a column past the eight slots read below. It must
    // leave the bank as the first two edits made it.
    object_method(window()->table, S("banks_setvalue"), S("param9"), row(0), qlong(1), &unknown);
    // The edits are applied from the queue, so the hub is read only after it has run.
    refresh();
    atom slots[8];
    param_banks_getbankparamnames(hub(), 0, 8, slots);
    EXPECT_EQ(atom_getsym(slots), S("-")) << "\"--\" empties the slot";
    EXPECT_EQ(atom_getsym(slots + 1), S("reso"));
    EXPECT_EQ(param_banks_getbankname(hub(), 0), S("Lead"));
    EXPECT_EQ(text(c, 0, "param1"), "-");
    EXPECT_EQ(text(c, 0, "bankname"), "Lead");
    // The slot menu: "--", then the indexed parameters.
    atom items[16];
    // The count goes in as the room in the array and comes back as the number of items: one for
    // "--" and one for each indexed parameter, so two parameters would give 3.
    qlong n = 16;
    object_method(window()->table, S("getcellmenu"), S("param3"), row(0), &n, items, nullptr,
                  nullptr);
    ASSERT_GE(n, 1);
    EXPECT_EQ(atom_getsym(items), S("--"));
    EXPECT_EQ(n, 1 + rec()->cur->count);
}

// A delete through the controller frees the bank a row showed before any
// refresh: the rows are the window's own copies, told of it at once.
TEST_F(BankWindowOnScreen, ControllerEditsReachTheRowsAtOnceAndNeverThroughFreedBanks) {
    for (const char *n : {"A", "B", "C"})
        bank(-1, n);
    DataViewComponent *c = show();
    ASSERT_NE(c, nullptr);
    // There is deliberately no refresh() after this or the later controller calls, since the rows
    // must already be right when each call returns. With "A" gone, "B" moves from index 1 to 0.
    ASSERT_EQ(param_banks_deletebank_fromcontroller(hub(), nullptr, 0), 0);
    EXPECT_EQ(c->getTable()->getNumRows(), 2);
    EXPECT_EQ(text(c, 0, "bankname"), "B");
    EXPECT_EQ(row(0)->index, 0) << "the copies renumbered";
    // Inserting at 1 gives "B", "X", "C", so the edit of index 2 further down changes "C".
    bank(1, "X");
    EXPECT_EQ(text(c, 1, "bankname"), "X");
    EXPECT_EQ(text(c, 2, "bankname"), "C");
    std::vector<atom> one(1);
    atom_setsym(one.data(), S("reso"));
    ASSERT_EQ(param_banks_editbank_fromcontroller(hub(), nullptr, 2, S("Z"), 1, one.data()), 0);
    EXPECT_EQ(text(c, 2, "bankname"), "Z");
    EXPECT_EQ(text(c, 2, "param1"), "reso");
    settle_windows();
    // Painting last makes the table draw its rows after banks have been deleted, added and edited
    // beneath it.
    EXPECT_TRUE(harness->paint_now()) << harness->failure();
}

TEST_F(BankWindowOnScreen, ClosingKeepsTheRectangleForTheNextWindow) {
    bank(-1, "A");
    ASSERT_NE(show(), nullptr);
    const double moved[4] = {120, 140, 500, 260};
    object_attr_setdouble_array(window()->view, S("rect"), 4, const_cast<double *>(moved));
    settle_windows();
    double was[4];
    // The rectangle is read back because the window need not take the requested one exactly; the
    // later checks compare with what it really had.
    object_attr_getdouble_array(window()->view, S("rect"), 4, was);
    // The harness lets go of the window before it is freed, so it is not left holding a dead one.
    harness->forget();
    object_free(window()->patcher);
    sched_dequeue();
    EXPECT_EQ(rec()->bankwindow, nullptr) << "the hub forgets its window";
    double kept[4];
    // The saved rectangle is not read from the window, which is gone by now, but from a store that
    // outlives it.
    qor::bankwin::window_savedrect(kept);
    for (int i = 0; i < 4; i++)
        EXPECT_DOUBLE_EQ(kept[i], was[i]) << i;
    ASSERT_NE(show(), nullptr);
    double now[4];
    object_attr_getdouble_array(window()->view, S("rect"), 4, now);
    // Only the width and height, entries 2 and 3, are compared after reopening, within one pixel;
    // the position is not checked.
    for (int i = 2; i < 4; i++)
        EXPECT_NEAR(now[i], was[i], 1) << "size " << i;
}

// The first paint puts every name in its own row under the header, as a
// full repaint would: the Name column's cells once drew themselves again
// while the window was first painted, and the top name landed in the
// header.
TEST_F(BankWindowOnScreen, TheFirstPaintPutsEachNameInItsRowUnderTheHeader) {
    bank(0, "Best", {"cutoff"});
    bank(-1, "Second", {"reso"});
    DataViewComponent *c = show();
    ASSERT_NE(c, nullptr);
    // The picture must be taken before the repaint below, which would cover up any fault of the
    // first paint.
    const juce::Image first = harness->pixels();
    ASSERT_TRUE(first.isValid());
    c->repaint();
    ASSERT_TRUE(harness->paint_now()) << harness->failure();
    const juce::Image whole = harness->pixels();
    ASSERT_TRUE(whole.isValid());
    const juce::Rectangle<int> name = harness->window()->getLocalArea(
        c->getTable(), c->getTable()->getHeader().getBounds().withWidth(100));
    // The strip runs from the top of the header to 9 pixels below the middle of row 1, so it takes
    // in the header and both names.
    const juce::Rectangle<int> below = juce::Rectangle<int>(
        name.getX(), name.getY(), name.getWidth(), int(cell(c, 1, "bankname").y) + 9 - name.getY());
    int differing = 0;
    for (int y = below.getY(); y < below.getBottom(); y++)
        for (int x = below.getX(); x < below.getRight(); x++)
            differing += first.getPixelAt(x, y) != whole.getPixelAt(x, y);
    EXPECT_EQ(differing, 0) << "the first paint of the Name column and its header";
}

} // namespace
} // namespace qor::test::hubtest
