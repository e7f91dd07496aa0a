// The Parameters window on the test's own X server, as a user meets it:
// opened by the hub's "show_window" with its title and a row per record,
// the tool glyph painted teal (grey for a stale record), a Name cell typed
// into, the unit style chosen from its menu, and the window's rectangle
// and column layout written to "parameter_window.json" when a column is
// shown and when it closes, and read again by the next window.
#include "../hub/hub_fixture.h"

#include "dataview/table/data_view_component.h"
#include "dataview/table/hierarchical_table_list_box.h"
#include "dataview/table/jdataview_internal.h"
#include "parameters/windows/param_hub_window.h"
#include "support/document_window_harness.h"

#include <X11/keysym.h>
#include "support/menu_driver.h"
#include "support/test_theme.h"
#include "support/window_settle.h"
#include "tests/dataview/table/table_in_window.h"
#include "windows/wind/qor_top_level_window.h"

#include "qor/dictionary.h"
#include "qor/jdataview.h"
#include "qor/path.h"
#include "qor/preferences.h"
#include "qor/scheduler.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace qor::test::hubtest {
namespace {

const ThemeColour kTheme[] = {
    {"inspector_background", 250, 250, 250},
    {"refbar_stripe2", 235, 235, 235},
    {"inspector_selectedrow", 150, 180, 240},
    {"inspector_header_background", 200, 200, 200},
    {"inspector_headerline", 120, 120, 120},
    {"qorwindow_posttext", 10, 40, 90},
    {"inspector_disabled_text", 160, 160, 160},
};

// The state file in the test program's own preferences folder.
std::string state_file() {
    int16_t folder = 0;
    char full[PATH_CHARS_MAX] = "";
    // The second call needs the folder number the first one fills in, so it runs only after the
    // first succeeds. If either fails the result is an empty string, not a half-built path.
    if (preferences_path(nullptr, 1, &folder) != QERR_NONE ||
        path_toabsolutesystempath(folder, "parameter_window.json", full) != QERR_NONE)
        return {};
    return full;
}

// Each test starts with no state file, a known saved rectangle and two records, "cutoff" live and
// "old" stale. A test opens its window with show(), which hands it to the harness; TearDown frees
// a window that is still open.
class ParamWindowOnScreen : public HubTest {
protected:
    void SetUp() override {
        // Before anything in the process speaks to a display.
        harness = std::make_unique<DocumentWindowHarness>();
        HubTest::SetUp();
        // A skip or a fatal failure here leaves out the test body but not TearDown, whose rec()
        // call and base part therefore rely on HubTest::SetUp having run first.
        if (harness->no_display())
            GTEST_SKIP() << harness->failure();
        ASSERT_TRUE(harness->ready()) << harness->failure();
        install_theme(kTheme);
        // The layout lives both on disk and in the process, so the file is deleted and the memory
        // of it dropped; otherwise an earlier test's columns could turn up in this one.
        std::remove(state_file().c_str());
        qor::paramwin::window_forgetstatefile();
        const double first[4] = {50, 100, 700, 300};
        qor::paramwin::window_setsavedrect(first);
        cutoff = param({"cutoff", 1});
        old = param({"old", 2});
        ASSERT_TRUE(cutoff && old);
        gather_swap();
        old->bogus = 1;
    }
    void TearDown() override {
        // A test that ended without close_window still has its window here. It goes while the
        // harness is still up, and the state file is deleted last because closing a window writes
        // it.
        if (object *w = rec()->window)
            object_free(static_cast<t_param_hub_window *>(static_cast<void *>(w))->patcher);
        harness.reset();
        HubTest::TearDown();
        std::remove(state_file().c_str());
    }

    t_param_hub_window *window() { return reinterpret_cast<t_param_hub_window *>(rec()->window); }

    // The window "show_window" opens, taken by the harness.
    DataViewComponent *show() {
        call("show_window");
        t_param_hub_window *w = window();
        object *wind = nullptr;
        if (w && w->view)
            object_method(w->view, gensym("getwind"), &wind);
        // A missing window, view or wind ends here as a plain failure with a null result, since a
        // function that returns a value cannot use the fatal ASSERT macros; callers assert on the
        // pointer.
        if (!wind || !harness->adopt(wind)) {
            ADD_FAILURE() << "no window shown: " << harness->failure();
            return nullptr;
        }
        return table_in(*harness->window());
    }
    int column(const char *name) {
        return int(jcolumn_getid(jdataview_getnamedcolumn(window()->table->dv, S(name))));
    }
    void *section() { return jdataview_getnthsection(window()->table->dv, 0); }
    int row_of(param_object *r) {
        return int(jdataview_row2id(window()->table->dv, r, nullptr));
    }
    juce::Rectangle<int> cell_area(DataViewComponent *c, param_object *r, const char *name) {
        HierarchicalTableListBox *t = c->getTable();
        // The table gives the cell in its own coordinates; getLocalArea turns that into the
        // harness window's, which the clicks and pixel reads use.
        const juce::Rectangle<int> area = t->getSectionCellPosition(section(), column(name), row_of(r), true);
        return harness->window()->getLocalArea(t, area);
    }
    juce::Image pixels() {
        // Pending work runs first and the windows settle before the paint, so the image shows the
        // state after the last change rather than before it.
        sched_dequeue();
        settle_windows();
        EXPECT_TRUE(harness->paint_now()) << harness->failure();
        return harness->pixels();
    }
    // The user's close: the window's patcher goes.
    void close_window() {
        t_param_hub_window *w = window();
        ASSERT_NE(w, nullptr);
        // The harness lets go of the window before it is freed, so it is not left with a pointer
        // to a dead one.
        harness->forget();
        object_free(w->patcher);
        sched_dequeue();
        EXPECT_EQ(rec()->window, nullptr) << "the hub forgets its window";
    }
    static dictionary *read_state() {
        dictionary *d = nullptr;
        // Null when the file cannot be read; otherwise the caller owns the dictionary and frees it
        // with object_free.
        return preferences_readdictionary("parameter_window.json", &d) == QERR_NONE ? d : nullptr;
    }

    std::unique_ptr<DocumentWindowHarness> harness;
    param_object *cutoff = nullptr, *old = nullptr;
};

TEST_F(ParamWindowOnScreen, ShowWindowListsTheRecordsWithTheToolGlyph) {
    DataViewComponent *c = show();
    ASSERT_NE(c, nullptr);
    symbol *name = object_attr_getsym(p, S("name"));
    EXPECT_EQ(harness->window()->getName().toStdString(),
              std::string("Parameter Objects in ") + (name ? name->name : ""));
    EXPECT_EQ(c->getTable()->getNumRows(), 2);
    const juce::Image image = pixels();
    ASSERT_TRUE(image.isValid());
    // Left of the "p", inside the disc: teal for a live record, grey for a
    // stale one.
    const juce::Rectangle<int> live = cell_area(c, cutoff, "tool"), stale = cell_area(c, old, "tool");
    // The sample point is 4 right and 9 down from the cell's corner: a cell at (50, 100) is read
    // at (54, 109).
    EXPECT_TRUE(near(image.getPixelAt(live.getX() + 4, live.getY() + 9), juce::Colour(61, 164, 181), 8));
    EXPECT_TRUE(near(image.getPixelAt(stale.getX() + 4, stale.getY() + 9), juce::Colour(128, 128, 128), 8));
    // The "p" is white ink inside the disc.
    bool white = false;
    // Seven columns by ten rows are searched and one near-white pixel is enough, so the test does
    // not depend on the exact shape or smoothing of the letter.
    for (int y = live.getY() + 4; y < live.getY() + 14; y++)
        for (int x = live.getX() + 6; x < live.getX() + 13; x++)
            white = white || near(image.getPixelAt(x, y), juce::Colours::white, 40);
    EXPECT_TRUE(white);
    // Opening it again brings the same window forward.
    object *first = rec()->window;
    call("show_window");
    EXPECT_EQ(rec()->window, first);
}

TEST_F(ParamWindowOnScreen, ANameTypedIntoItsCellRenamesTheParameter) {
    DataViewComponent *c = show();
    ASSERT_NE(c, nullptr);
    const juce::Point<float> at = cell_area(c, cutoff, "parameter_longname").getCentre().toFloat();
    harness->click(at);
    harness->click(at); // a double click opens the name for editing
    juce::TextEditor *editor = nullptr;
    // A std::function rather than a plain lambda, because it calls itself by name. Hidden editors
    // are passed over, and if several show, the last one met wins.
    std::function<void(juce::Component &)> find = [&](juce::Component &in) {
        if (auto *e = dynamic_cast<juce::TextEditor *>(&in); e && e->isShowing())
            editor = e;
        for (juce::Component *child : in.getChildren())
            find(*child);
    };
    find(*c);
    ASSERT_NE(editor, nullptr) << "a double click opens the name for editing";
    EXPECT_TRUE(editor->hasKeyboardFocus(true)) << "the editor takes the keys";
    editor->selectAll();
    for (unsigned long keysym : {XK_g, XK_a, XK_i, XK_n})
        harness->x_type(keysym);
    EXPECT_EQ(editor->getText().toStdString(), "gain");
    // This pointer turns null when the editor is deleted, so the wait below accepts either end of
    // the edit: the component gone, or still there but hidden.
    juce::Component::SafePointer<juce::TextEditor> open(editor);
    harness->x_type(XK_Return);
    // The editor hears its Return through the message loop.
    EXPECT_TRUE(pump_until([&] { return open == nullptr || !open->isShowing(); }, 5000))
        << "Return ends the edit";
    sched_dequeue();
    EXPECT_EQ(cutoff->longname, S("gain"));
    char text[64] = "";
    c->getSectionCellText(section(), row_of(cutoff), column("parameter_longname"), text, sizeof text);
    EXPECT_STREQ(text, "gain");
}

TEST_F(ParamWindowOnScreen, TheUnitStyleIsChosenFromItsMenu) {
    DataViewComponent *c = show();
    ASSERT_NE(c, nullptr);
    const juce::Point<float> at = cell_area(c, cutoff, "parameter_unitstyle").getCentre().toFloat();
    bool driven = false;
    // The first function opens the menu, the second picks from it. driven starts false and is
    // asserted before the record is read, so a menu that never came up is told apart from a wrong
    // choice.
    with_menu(
        [&] {
            harness->click(at);
            return 0;
        },
        [](juce::Component &menu) { choose_menu_item(menu, "Loudness (dB)"); }, &driven);
    ASSERT_TRUE(driven) << "a click on the cell opens its menu";
    EXPECT_EQ(cutoff->unitstyle, 4);
}

TEST_F(ParamWindowOnScreen, TheLayoutIsWrittenOnAColumnChangeAndOnCloseAndReadAgain) {
    DataViewComponent *c = show();
    ASSERT_NE(c, nullptr);
    t_jcolumn *script = jdataview_getnamedcolumn(window()->table->dv, S("parameter_scriptname"));
    jcolumn_setvisible(script, 1);
    dictionary *d = read_state();
    ASSERT_NE(d, nullptr) << "showing a column writes the file at once";
    object *state = nullptr;
    // The layout sits in a nested dictionary, "state", whose "columns" holds a dictionary per
    // entry with its "name". They are read while d lives, and only d is freed.
    ASSERT_EQ(dictionary_getdictionary(d, S("state"), &state), QERR_NONE);
    qlong n = 0;
    atom *columns = nullptr;
    ASSERT_EQ(dictionary_getatoms(reinterpret_cast<dictionary *>(state), S("columns"), &n, &columns), QERR_NONE);
    bool listed = false;
    for (qlong i = 0; i < n; i++) {
        symbol *name = nullptr;
        dictionary_getsym(reinterpret_cast<dictionary *>(atom_getobj(columns + i)), S("name"), &name);
        listed = listed || name == S("parameter_scriptname");
    }
    EXPECT_TRUE(listed);
    object_free(d);
    // One column is now turned on and another off, so the reading at the end proves both
    // directions and not just a default.
    jcolumn_setvisible(jdataview_getnamedcolumn(window()->table->dv, S("parameter_range")), 0);

    // Moved, then closed: the file holds where it stood.
    harness->window()->setBounds(120, 140, 640, 280);
    settle_windows();
    double r[4] = {};
    // Taken before the close, as the view goes with the window. The file is compared with what the
    // view reports, not with the numbers passed to setBounds.
    ASSERT_EQ(object_attr_getdouble_array(window()->view, S("rect"), 4, r), 4);
    close_window();
    d = read_state();
    ASSERT_NE(d, nullptr);
    qlong m = 0;
    atom *rect = nullptr;
    ASSERT_EQ(dictionary_getatoms(d, S("rect"), &m, &rect), QERR_NONE);
    ASSERT_EQ(m, 4);
    for (int i = 0; i < 4; i++)
        EXPECT_DOUBLE_EQ(atom_getfloat(rect + i), r[i]);
    object_free(d);

    // A new run's first window reads both.
    const double elsewhere[4] = {10, 10, 300, 200};
    // A different rectangle is put in memory first, so the numbers checked below have to come from
    // the file.
    qor::paramwin::window_setsavedrect(elsewhere);
    qor::paramwin::window_forgetstatefile();
    ASSERT_NE(show(), nullptr);
    double again[4] = {};
    qor::paramwin::window_savedrect(again);
    for (int i = 0; i < 4; i++)
        EXPECT_DOUBLE_EQ(again[i], r[i]);
    t_jdataview *dv = window()->table->dv;
    EXPECT_TRUE(jcolumn_getvisible(jdataview_getnamedcolumn(dv, S("parameter_scriptname"))));
    EXPECT_FALSE(jcolumn_getvisible(jdataview_getnamedcolumn(dv, S("parameter_range"))));
}

} // namespace
} // namespace qor::test::hubtest
