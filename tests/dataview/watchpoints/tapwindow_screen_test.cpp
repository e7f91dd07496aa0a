/*
** tests/dataview/watchpoints/tapwindow_screen_test.cpp
** The Watchpoints window on the test's own X server: its title and place,
** its rows drawn with their number circles, the action and number menus
** opened by clicks on their cells and answered in the menu's window, and
** the place and column widths kept across closing and opening again
** ("tapwindow_rect", "tapwindow.qorpref").
*/
#include "tests/files/preferences/settings_home.h"

#include "boxes/watchpoints/watchpoint_fixture.h"
#include "dataview/table/data_view_component.h"
#include "dataview/table/hierarchical_table_list_box.h"
#include "dataview/watchpoints/tapwindow.h"
#include "support/document_window_harness.h"
#include "tests/dataview/table/table_in_window.h"
#include "support/menu_driver.h"
#include "support/window_settle.h"
#include "windows/wind/qor_top_level_window.h"

#include "dataview/table/jdataview_internal.h"
#include "qor/jdataview.h"
#include "qor/message.h"
#include "qor/patcher.h"
#include "qor/patchline.h"

#include <filesystem>

namespace {

using namespace qor::test;

symbol *sym(const char *text) { return gensym(text); }

// Runs the real window: watch() builds a patcher with one watchpoint, show() opens the Watchpoints
// window and hands it to the harness, and choose() works its menus by mouse and keys. The helpers
// that find cells need the window open, since they reach the viewer through the controller.
class TapWindowScreen : public SettingsHome {
protected:
    void SetUp() override {
        harness = std::make_unique<DocumentWindowHarness>();
        SettingsHome::SetUp();
        jpatcher_initclass();
        wiretap_initclass();
        tapcontroller_initclass();
    }
    void TearDown() override {
        // There may be no controller, when a test was skipped or had closed the window, so it is
        // looked up rather than remembered.
        if (TapController *c = tapcontroller_get())
            object_free(c);
        if (watched)
            object_free(watched);
        // Tracing is global, and the first test leaves it on.
        trace_enable(0);
        harness.reset();
        SettingsHome::TearDown();
    }
    // A patcher whose line from a sending box to a sink carries a watchpoint.
    void watch(qlong flags) {
        watched = static_cast<object *>(object_new(sym("nobox"), sym("jpatcher")));
        ASSERT_NE(watched, nullptr);
        auto *from = static_cast<TestBox *>(object_alloc(testbox_class()));
        // The boxes are allocated directly instead of being made from a dictionary, so each is
        // given its patcher under "#P" by hand before jbox_new runs.
        object_obex_store(from, sym("#P"), watched);
        jbox_new(&from->b, JBOX_DRAWFIRSTIN, 0, nullptr);
        jbox_iosetup(&from->b.b_ob, &from->b.b_ob);
        // The line made below starts at outlet 0, so the outlet must exist first. It is kept so
        // that tests can send values through the watched line.
        out = outlet_append(from, nullptr, nullptr);
        auto *to = static_cast<SinkBox *>(object_alloc(sink_class()));
        object_obex_store(to, sym("#P"), watched);
        jbox_new(&to->b, JBOX_DRAWFIRSTIN, 0, nullptr);
        jbox_iosetup(&to->b.b_ob, &to->b.b_ob);
        line = jpatchline_new(watched, &from->b.b_ob, 0, &to->b.b_ob, 0);
        ASSERT_NE(line, nullptr);
        // The attribute takes the watchpoint's number and then its flags. Setting it creates the
        // watchpoint, which is why the lookup comes after it.
        atom a[2];
        atom_setlong(a, 1);
        atom_setlong(a + 1, flags);
        object_attr_setvalueof(line, sym("wiretap_info"), 2, a);
        tap = jpatchline_get_wiretap(line);
        ASSERT_NE(tap, nullptr);
    }
    // The window shown and adopted by the harness; its table.
    DataViewComponent *show() {
        tapcontroller_show();
        TapController *c = tapcontroller_get();
        // Each step may come up empty: no controller, no window, no view. The result is then null,
        // and the tests report the harness's failure text.
        object *view = c && c->window ? jpatcher_get_firstview(c->window) : nullptr;
        object *window = nullptr;
        if (view)
            object_method(view, sym("getwind"), &window);
        if (!window || !harness->adopt(window))
            return nullptr;
        return table_in(*harness->window());
    }
    // The answer belongs to the window now open. After closing and opening again it has to be
    // asked for anew.
    TapViewer *viewer() {
        TapController *c = tapcontroller_get();
        return c ? reinterpret_cast<TapViewer *>(c->viewer) : nullptr;
    }
    juce::Point<float> cell_centre(DataViewComponent *c, const char *column, int row) {
        HierarchicalTableListBox *t = c->getTable();
        // The column is found by name and its id passed on, so the result does not depend on the
        // order of the columns. The centre is then converted from the table's coordinates to the
        // window's, which the harness uses for clicks and pixels.
        const int id = int(jcolumn_getid(jdataview_getnamedcolumn(viewer()->dv, sym(column))));
        return harness->window()
            ->getLocalPoint(t, t->getCellPosition(id, row, true).getCentre())
            .toFloat();
    }
    // Clicks the cell and presses the keys in the menu that opens.
    void choose(DataViewComponent *c, const char *column, std::vector<int> keys) {
        const juce::Point<float> at = cell_centre(c, column, 0);
        with_menu(
            [&] {
                // The click happens inside with_menu, which hands the opened menu to the second
                // function, where the keys are pressed.
                harness->click(at);
                return 0;
            },
            [keys](juce::Component &menu) {
                press_menu_keys(menu, keys);
            });
    }

    std::unique_ptr<DocumentWindowHarness> harness;
    object *watched = nullptr;
    object *line = nullptr;
    object *tap = nullptr;
    outlet *out = nullptr;
};

const int kDown = juce::KeyPress::downKey;
const int kReturn = juce::KeyPress::returnKey;

TEST_F(TapWindowScreen, TheWindowListsTheWatchpointAndItsMenusEditIt) {
    // A machine without a display skips the test; a display on which the harness is not ready
    // fails it.
    if (harness->no_display())
        GTEST_SKIP() << harness->failure();
    ASSERT_TRUE(harness->ready()) << harness->failure();
    watch(WIRETAP_FLAG_MONITOR);
    DataViewComponent *c = show();
    ASSERT_NE(c, nullptr) << harness->failure();
    QorTopLevelWindow *window = harness->window();
    EXPECT_EQ(window->getName().toStdString(), "Watchpoints");
    const juce::Rectangle<int> at = window->getBounds();
    EXPECT_NEAR(at.getX(), 300, 40);
    EXPECT_NEAR(at.getY(), 100, 40);
    EXPECT_EQ(c->getTable()->getNumRows(), 1);

    // The row's number circle in the watch colour.
    ASSERT_TRUE(harness->paint_now()) << harness->failure();
    juce::Image image = harness->pixels();
    ASSERT_TRUE(image.isValid());
    const juce::Point<float> number = cell_centre(c, "number", 0);
    // Six pixels left of the middle the circle's colour shows beside the digit, the same offset as
    // in the offscreen test.
    EXPECT_EQ(image.getPixelAt(int(number.x) - 6, int(number.y)), juce::Colour(235, 161, 88));

    // "print" from the action menu: the fifth item.
    choose(c, "action", {kDown, kDown, kDown, kDown, kDown, kReturn});
    // The first press of the down key lands on the first item, so five presses reach "print",
    // index 4, whose flags are 5: watch and print together.
    EXPECT_EQ(wiretap_get_flags(tap), 5);
    ASSERT_TRUE(harness->paint_now()) << harness->failure();
    // The image is fetched again after the repaint. The cell has not moved, so the point worked
    // out before still serves.
    image = harness->pixels();
    EXPECT_EQ(image.getPixelAt(int(number.x) - 6, int(number.y)), juce::Colour(95, 173, 210));

    // "Reset Count" from the number menu.
    trace_enable(1);
    outlet_int(out, 4);
    outlet_int(out, 5);
    // The count must be 2 first, or the 0 after the reset would prove nothing.
    ASSERT_EQ(wiretap_getcount(tap), 2);
    // Three presses reach the third item, which is before the separator.
    choose(c, "number", {kDown, kDown, kDown, kReturn});
    EXPECT_EQ(wiretap_getcount(tap), 0);
}

TEST_F(TapWindowScreen, ThePlaceAndColumnWidthsAreKeptAcrossClosing) {
    if (harness->no_display())
        GTEST_SKIP() << harness->failure();
    ASSERT_TRUE(harness->ready()) << harness->failure();
    DataViewComponent *c = show();
    ASSERT_NE(c, nullptr) << harness->failure();
    EXPECT_EQ(c->getTable()->getNumRows(), 0) << "no watchpoints: an empty table";
    jcolumn_setwidth(jdataview_getnamedcolumn(viewer()->dv, sym("value")), 140);
    harness->window()->setTopLeftPosition(50, 60);
    // The window system may apply the move later, so messages are pumped until the new position is
    // reported. Only then is the rectangle read for comparison.
    pump_until([&] { return harness->window()->getX() == 50; });

    // Closing frees the window's patcher: its view hides first.
    TapController *x = tapcontroller_get();
    ASSERT_NE(x, nullptr);
    object *view = jpatcher_get_firstview(x->window);
    double r[4] = {0, 0, 0, 0};
    // The view goes away with the patcher, so its rectangle is read before closing and kept for
    // both comparisons below.
    ASSERT_EQ(object_attr_getdouble_array(view, sym("rect"), 4, r), 4);
    object_method(x, sym("patcherview_invis"));
    object_free(x->window);
    // Freeing the window's patcher also ends the controller, so neither x nor view may be used
    // from here on.
    EXPECT_EQ(tapcontroller_get(), nullptr);
    EXPECT_TRUE(std::filesystem::exists(settings + "/tapwindow.qorpref"));

    // Starting from zero and null lets the attribute call allocate the atoms, which the test then
    // owns and frees.
    qlong argc = 0;
    atom *argv = nullptr;
    ASSERT_EQ(object_attr_getvalueof(app, sym("tapwindow_rect"), &argc, &argv), QERR_NONE);
    ASSERT_EQ(argc, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(atom_getfloat(argv + i), r[i]);
    sysmem_freeptr(argv);

    c = show();
    ASSERT_NE(c, nullptr) << harness->failure();
    TapController *again = tapcontroller_get();
    view = jpatcher_get_firstview(again->window);
    double r2[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(view, sym("rect"), 4, r2);
    // The saved rectangle had to match exactly, but the reopened window may differ by one unit on
    // each value.
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(r2[i], r[i], 1) << i;
    // The column is taken from the new viewer, so the width of 140 can only have come from what
    // was saved.
    t_jcolumn *value = jdataview_getnamedcolumn(viewer()->dv, sym("value"));
    EXPECT_EQ(jcolumn_getwidth(value), 140);
}

} // namespace
