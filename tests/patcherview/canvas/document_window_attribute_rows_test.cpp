// An inspector box in a document's real window over two boxes selected
// there with the pointer: a number typed into its value cell through the
// window's peer sets both boxes in one undoable step, Undo chosen from the
// menu bar's Edit menu brings both back, and the cell's pixels show the
// new number and then the old one. Like every window test it lives with
// the canvas's, which run before anything else in the process speaks to
// a display.
#include "support/attr_objects.h"
#include "support/shipped_interface.h"
#include "support/test_paths.h"
#include "support/class_helpers.h"
#include "support/document_window_harness.h"
#include "support/menu_driver.h"
#include "support/object_box.h"
#include "support/window_settle.h"
#include "tests/dataview/table/table_in_window.h"

#include "core/classes/class_record.h"
#include "dataview/inspector/jinspector.h"
#include "dataview/table/cells/label_custom_component.h"
#include "dataview/table/data_view_component.h"
#include "dataview/table/jdataview_internal.h"
#include "patcher/controller/controller_record.h"
#include "patcher/undo/undo_record.h"
#include "windows/menubar/jm.h"
#include "windows/menubar/qor_menu_model.h"
#include "windows/menus/jmenu.h"
#include "windows/wind/qor_top_level_window.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/class.h"
#include "qor/dictionary.h"
#include "qor/jbox.h"
#include "qor/jpatchercontroller.h"
#include "qor/message.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/patcherview.h"
#include "qor/path.h"
#include "runtime/startup/startup_internal.h"
#include "qor/scheduler.h"
#include "qor/symbol.h"

#include <X11/X.h>
#include <X11/keysym.h>
#undef KeyPress // the toolkit's class, not X's event number

#include "support/level_dial.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace {

using namespace qor::test;

symbol *sym(const char *text) { return gensym(text); }


// The cell's pixels as the server holds them, the bottom line (the next
// row's edge) left out.
using Pixels = std::vector<juce::uint32>;

class DocumentWindowInspector : public ::testing::Test {
protected:
    void SetUp() override {
        if (harness.no_display())
            GTEST_SKIP() << harness.failure();
        ASSERT_TRUE(harness.ready()) << harness.failure();
        jinspector_initclass();
        level_dial_class("inspwin_dial");
        // The application object follows the active window, for which a
        // menu command is carried out.
        ASSERT_NE(qor::application_object_init(), nullptr);
        // The shipped interface: its menu bar with Edit > Undo.
        ASSERT_EQ(qor::test::load_shipped_interface(), QERR_NONE);
        jmenu_startup(); // as the event pump's first pass does
        ASSERT_TRUE(harness.open(std::string(QOR_TESTS_PATCHERVIEW_DIR) +
                                 "/fixtures/inspector_window.qorpat"))
            << harness.failure();
        patcher = harness.patcher();
        controller = jpatcher_get_controller(patcher);
        ASSERT_NE(controller, nullptr);
        a = level_dial("inspwin_dial", patcher, 20, 30, 3);
        b = level_dial("inspwin_dial", patcher, 20, 90, 7);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(harness.paint_now()) << harness.failure();
    }

    // Both boxes selected with the pointer, the second with Shift held.
    void select_both() {
        harness.click(harness.window_point(40, 40));
        harness.wait(1000);
        harness.x_key(XK_Shift_L, true);
        harness.click(harness.window_point(40, 100), juce::ModifierKeys::shiftModifier);
        harness.x_key(XK_Shift_L, false, ShiftMask);
        harness.wait(1000);
    }

    // An inspector box beside them over what the view has selected, as
    // the inspector's own controller makes one; then the view is locked,
    // so that the table takes the pointer.
    void inspect_selection() {
        const std::vector<object *> selected = attr_objects(harness.view(), "selectedboxes");
        ASSERT_EQ(selected.size(), 2u) << "both boxes selected";
        dictionary *d = dictionary_new();
        dictionary_appendsym(d, sym("qorclass"), sym("inspector"));
        std::vector<atom> atoms(selected.size());
        for (size_t i = 0; i < selected.size(); i++)
            atom_setobj(&atoms[i], selected[i]);
        dictionary_appendatoms_flags(d, sym("inspectees"), qlong(atoms.size()), atoms.data(),
                                     DICTIONARY_ENTRY_REFERENCE);
        dictionary_appendlong(d, sym("boxtarget"), 1);
        atom rect[4];
        for (int i = 0; i < 4; i++)
            atom_setfloat(rect + i, std::vector<double>{140, 20, 400, 360}[size_t(i)]);
        dictionary_appendatoms(d, sym("patching_rect"), 4, rect);
        inspector = reinterpret_cast<jinspector *>(make_box(patcher, d));
        ASSERT_NE(inspector, nullptr);
        // A new box shows its rows once a view is chosen, as its window's
        // tab bar chooses one: the all view, narrowed by a search text to
        // the one row the test types into.
        inspector->filter = sym("level");
        object_method_long(inspector, sym("selectview"), 3, nullptr);
        ASSERT_EQ(patcherview_set_locked(harness.view(), 1), QERR_NONE);
        ASSERT_TRUE(harness.paint_now()) << harness.failure();
        table = table_in(*harness.window());
        ASSERT_NE(table, nullptr) << "the inspector's table shows in the window";
        dv = inspector->dv;
        ASSERT_NE(dv, nullptr);
        ASSERT_EQ(table->dataView(), dv);
        value = int(jcolumn_getid(jdataview_getnamedcolumn(dv, sym("value"))));
        name = int(jcolumn_getid(jdataview_getnamedcolumn(dv, sym("name"))));
        // The row of "level": ordered first in its category's section,
        // labelled "Level".
        t_jdataview_section *s = nullptr;
        for (qlong i = 0; !s && i < jdataview_numsections(dv); i++)
            if (jdataview_section_getnumrows(dv, jdataview_getnthsection(dv, i)) > 0)
                s = jdataview_getnthsection(dv, i);
        ASSERT_NE(s, nullptr) << "the all view shows the rows";
        table->getTable()->sectionAndRowToRow(s, 0, row);
        char text[64] = {};
        ASSERT_EQ(table->getSectionCellText(s, 0, name, text, sizeof text), 0);
        ASSERT_STREQ(text, "Level");
        ASSERT_EQ(table->getSectionCellText(s, 0, value, text, sizeof text), 0);
        ASSERT_STREQ(text, "3") << "the first box's value";
    }

    juce::Point<float> cell_centre(int column) {
        HierarchicalTableListBox *t = table->getTable();
        return harness.window()->getLocalPoint(t, t->getCellPosition(column, row, true).getCentre()).toFloat();
    }

    // A click on the row's setting name selects it and gives the table
    // the keys, so that the row is drawn the same way every time.
    void focus_row() {
        harness.wait(1000);
        harness.click(cell_centre(name));
        harness.wait(1000);
        ASSERT_TRUE(table->getTable()->isRowSelected(row));
    }

    // The data view's redraws wait in the main queue, which the program's
    // event pump would run; here the test runs it.
    Pixels cell_pixels() {
        sched_dequeue();
        settle_windows();
        EXPECT_TRUE(harness.paint_now()) << harness.failure();
        const juce::Image image = harness.pixels();
        HierarchicalTableListBox *t = table->getTable();
        const juce::Rectangle<int> r =
            harness.window()->getLocalArea(t, t->getCellPosition(value, row, true));
        Pixels out;
        for (int y = r.getY(); image.isValid() && y < r.getBottom() - 1; y++)
            for (int x = r.getX(); x < r.getRight(); x++)
                out.push_back(image.getPixelAt(x, y).getARGB());
        return out;
    }

    // The cell's pixels once they have become the expected ones, or what
    // they are when ten seconds pass first.
    Pixels cell_pixels_becoming(const Pixels &expected) {
        Pixels now = cell_pixels();
        pump_until([&] { return (now = cell_pixels()) == expected; });
        return now;
    }

    size_t steps() const { return jpatchercontroller_undomanager(controller)->u_undostack->size(); }

    // Undo chosen from the menu bar's Edit menu: the pointer opens the
    // menu on the bar through the window's peer, and the keys choose its
    // first item through the menu's own peer.
    bool undo_from_edit_menu(size_t until_steps) {
        auto *bar = dynamic_cast<juce::MenuBarComponent *>(harness.window()->getMenuBarComponent());
        EXPECT_NE(bar, nullptr) << "the window shows the menu bar";
        if (!bar)
            return false;
        // The bar's items by their titles: on this platform the
        // application's own menu comes first.
        juce::Component *edit = nullptr;
        for (juce::Component *item : bar->getChildren())
            if (auto *h = item->getAccessibilityHandler(); h && h->getTitle() == "Edit")
                edit = item;
        EXPECT_NE(edit, nullptr) << "the bar has an Edit menu";
        if (!edit)
            return false;
        const juce::Point<float> at =
            harness.window()->getLocalArea(bar, edit->getBounds()).getCentre().toFloat();
        with_menu(
            [&] {
                harness.click(at);
                pump_until([&] { return steps() == until_steps; });
                return 0;
            },
            [](juce::Component &menu) {
                menu.getPeer()->handleKeyPress(juce::KeyPress(juce::KeyPress::downKey));
                menu.getPeer()->handleKeyPress(juce::KeyPress(juce::KeyPress::returnKey));
            });
        return steps() == until_steps;
    }

    DocumentWindowHarness harness;
    object *patcher = nullptr;
    object *controller = nullptr;
    object *a = nullptr;
    object *b = nullptr;
    jinspector *inspector = nullptr;
    DataViewComponent *table = nullptr;
    t_jdataview *dv = nullptr;
    int value = 0, name = 0;
    int row = 0; // the flat row of "level" in the table
};

TEST_F(DocumentWindowInspector, ANumberTypedInTheCellSetsBothBoxesAndTheEditMenuUndoesIt) {
    select_both();
    inspect_selection();
    if (HasFatalFailure())
        return;
    harness.window()->toFront(true);
    pump_until([&] { return harness.window()->getPeer() && harness.window()->getPeer()->isFocused(); });

    // What the cell shows for the old and the new number, the row drawn
    // alike each time.
    focus_row();
    const Pixels three = cell_pixels();
    object_attr_setlong(a, sym("level"), 42);
    Pixels shown = cell_pixels();
    pump_until([&] { return (shown = cell_pixels()) != three; });
    const Pixels forty_two = shown;
    ASSERT_NE(forty_two, three) << "the cell redraws when the box's value changes";
    object_attr_setlong(a, sym("level"), 3);
    ASSERT_EQ(cell_pixels_becoming(three), three);
    ASSERT_FALSE(three.empty());

    // The value cell edited as a user edits it: a double click opens its
    // editor, the digits replace the text, Return ends the edit.
    const size_t before = steps();
    harness.click(cell_centre(value));
    harness.click(cell_centre(value));
    auto *label = dynamic_cast<LabelCustomComponent *>(table->getTable()->getCellComponent(value, row));
    ASSERT_NE(label, nullptr) << "a number cell edits in place";
    ASSERT_TRUE(label->isEditing()) << "a double click opened the editor";
    for (unsigned long key : {XK_4, XK_2, XK_Return})
        harness.x_type(key);
    EXPECT_FALSE(label->isEditing());
    EXPECT_EQ(level_of(a), 42);
    EXPECT_EQ(level_of(b), 42) << "every inspected box takes the value";
    EXPECT_EQ(steps(), before + 1) << "one undoable step";
    EXPECT_FALSE(jpatchercontroller_insidetransaction(controller));
    focus_row();
    EXPECT_EQ(cell_pixels_becoming(forty_two), forty_two) << "the cell shows the new number";

    ASSERT_TRUE(undo_from_edit_menu(before)) << "Edit > Undo took the step back";
    EXPECT_EQ(level_of(a), 3);
    EXPECT_EQ(level_of(b), 7) << "each box gets its own value back";
    focus_row();
    EXPECT_EQ(cell_pixels_becoming(three), three) << "the cell shows the old number again";
}

} // namespace
