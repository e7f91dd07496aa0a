// The mappings window on the test's own X server, as a user meets it:
// opened from a "mappings" box of a document, the tab clicked to switch
// the rows (and the type being learnt while mapping is on), a source typed
// into its cell replacing the mapping and keeping its row selected, and
// rows removed from the window's command.
#include "dataview/table/data_view_component.h"
#include "dataview/table/hierarchical_table_list_box.h"
#include "dataview/table/jdataview_internal.h"
#include "parameters/mapping/parameter_map.h"
#include "parameters/mapping/parameter_map_record.h"
#include "parameters/mapping/parameter_map_window.h"
#include "runtime/startup/startup_internal.h"
#include "support/boot.h"
#include "support/document_window_harness.h"
#include "support/test_paths.h"
#include "support/window_settle.h"
#include "tests/dataview/table/table_in_window.h"
#include "windows/wind/qor_top_level_window.h"

#include "qor/atom.h"
#include "qor/dictionary.h"
#include "qor/dictionaryfile.h"
#include "qor/path.h"
#include "qor/jbox.h"
#include "qor/jdataview.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/scheduler.h"

#include <X11/X.h>
#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace qor::test;
using qor::mapping::MapWinData;
using qor::mapping::MapWindow;

symbol *sym(const char *text) { return gensym(text); }

// Builds a mapping description, has the document's table create the mapping, and frees the
// dictionary, which stays this helper's own. ASSERT_EQ returns from this helper alone, so a
// refused mapping fails the test without ending its caller.
void map(object *p, const char *type, const char *src, const char *dst, qlong flags) {
    dictionary *d = dictionary_new();
    dictionary_appendsym(d, sym("srctype"), sym(type));
    dictionary_appendsym(d, sym("srcname"), sym(src));
    dictionary_appendsym(d, sym("dstname"), sym(dst));
    dictionary_appendlong(d, sym("flags"), flags);
    ASSERT_EQ(parameter_map_docreate_direct(p, d), 0);
    object_free(d);
}

class MappingsWindowOnScreen : public ::testing::Test {
protected:
    // The harness is made before boot() and must be ready before the application object and the
    // table are set up. A skip or a failed ASSERT here leaves the test body out, but googletest
    // still runs TearDown, which therefore checks each pointer.
    void SetUp() override {
        harness = std::make_unique<DocumentWindowHarness>();
        boot();
        // Having no display skips the test, while a display on which the harness is not ready
        // counts as a failure.
        if (harness->no_display())
            GTEST_SKIP() << harness->failure();
        ASSERT_TRUE(harness->ready()) << harness->failure();
        ASSERT_NE(qor::application_object_init(), nullptr);
        parameter_map_init();
        // The document stays unseen: the harness drives the mappings window.
        document = load(source_path("tests/parameters/mapping/fixtures/mappings_box.qorpat"));
        ASSERT_NE(document, nullptr);
        // Two midi mappings and one key mapping give the two tabs different rows. The order counts
        // too: the tests expect cutoff before reso.
        map(document, "midi", "7.ctrl.0.chan.midi", "cutoff", 2);
        map(document, "midi", "8.ctrl.0.chan.midi", "reso", 2);
        map(document, "key", "0.modifiers.97.code.key", "gain", 1);
    }
    // The document takes its table and the window with it, while the
    // toolkit still runs.
    void TearDown() override {
        if (document)
            object_free(document);
        if (harness)
            harness->forget();
        harness.reset();
    }
    // Reads the file into a dictionary and makes a patcher from it, passed as the single object
    // argument. Returns null when the path cannot be resolved or the dictionary cannot be read.
    static object *load(const std::string &file) {
        int16_t path = 0;
        char name[PATH_FILENAME_MAX] = "";
        dictionary *d = nullptr;
        if (path_frompathname(file.c_str(), &path, name) != 0 || dictionary_read(name, path, &d) != 0)
            return nullptr;
        atom a;
        atom_setobj(&a, d);
        symbol *pound_p = sym("#P");
        // What the symbol pointed at is saved here and put back after the patcher is made, so
        // nothing that its creation leaves there outlasts this call.
        object *loading = pound_p->thing;
        auto *p = static_cast<object *>(object_new_typed(sym("nobox"), sym("jpatcher"), 1, &a));
        pound_p->thing = loading;
        object_free(d);
        return p;
    }
    // Returns the object held by the first box whose object is of class mappings, not the box
    // itself, because the open message is meant for that object.
    object *mappings_box() {
        for (object *b = jpatcher_get_firstobject(document); b; b = jbox_get_nextobject(b))
            if (object_classname(jbox_get_object(b)) == sym("mappings"))
                return jbox_get_object(b);
        return nullptr;
    }
    // The window the box opened, adopted by the harness; its table.
    DataViewComponent *open_from_box() {
        object *box = mappings_box();
        EXPECT_NE(box, nullptr) << "the document holds a mappings box";
        if (!box)
            return nullptr;
        // Opening may be deferred, so the queue is run before the window is asked for. The table
        // keeps a single window, so parameter_map_showmappings then hands back the one the box
        // opened.
        object_method(box, sym("open"));
        sched_dequeue();
        window = reinterpret_cast<MapWindow *>(parameter_map_showmappings(document));
        object *wind = nullptr;
        // The view writes its native window through the pointer. Without a window or a view, wind
        // stays null and the helper reports a failure instead of adopting it.
        if (window && window->view)
            object_method(window->view, sym("getwind"), &wind);
        if (!wind || !harness->adopt(wind)) {
            ADD_FAILURE() << "no window shown: " << harness->failure();
            return nullptr;
        }
        settle();
        return table_in(*harness->window());
    }
    // Work run from either queue may put more work in the other, so both are emptied four times
    // before the windows are left to settle. Call it after each click or typed entry and before
    // reading the rows.
    void settle() {
        for (int i = 0; i < 4; i++) {
            sched_dequeue();
            sysqelem_dequeue();
        }
        settle_windows();
    }
    // Usable only after open_from_box has set window, which column, shown and cell_centre rely on
    // as well.
    t_jdataview *dv() { return reinterpret_cast<MapWinData *>(window->table_box)->dv; }
    int column(const char *name) { return int(jcolumn_getid(jdataview_getnamedcolumn(dv(), sym(name)))); }
    // Reads the parameter column through the view component, row by row, so the result is the text
    // and order the user sees rather than the table's records.
    std::vector<std::string> shown(DataViewComponent *c) {
        std::vector<std::string> out;
        t_jdataview_section *s = jdataview_getnthsection(dv(), 0);
        for (int row = 0, n = int(jdataview_section_getnumrows(dv(), s)); row < n; ++row) {
            char text[128] = {};
            c->getSectionCellText(s, row, column("parameter"), text, sizeof text);
            out.push_back(text);
        }
        return out;
    }
    // The cell's rectangle is relative to the list box, while clicks are given relative to the
    // window, hence the conversion.
    juce::Point<float> cell_centre(DataViewComponent *c, int row, const char *name) {
        HierarchicalTableListBox *t = c->getTable();
        const juce::Rectangle<int> r =
            t->getSectionCellPosition(jdataview_getnthsection(dv(), 0), column(name), row, true);
        return harness->window()->getLocalArea(t, r).getCentre().toFloat();
    }
    // A point on the tab, in the window: the first or the second segment.
    juce::Point<float> tab_point(int segment) {
        auto *canvas = harness->window();
        // The two segments share the width, so the click lands in the middle of one: in a window
        // 400 wide, x is 100 for segment 0 and 300 for segment 1.
        const float w = float(canvas->getLocalBounds().getWidth());
        juce::Component *table = table_in(*canvas);
        // The tab lies just above the table, and the click goes 15 above the table's top edge. If
        // no table is found, 30 is taken as that edge, giving y = 15.
        const float top = table ? float(canvas->getLocalArea(table, table->getLocalBounds()).getY()) : 30;
        return {w * (segment ? 0.75f : 0.25f), top - 15};
    }

    std::unique_ptr<DocumentWindowHarness> harness;
    object *document = nullptr;
    // Borrowed: open_from_box sets it and freeing the document takes the window along, so no test
    // frees it.
    MapWindow *window = nullptr;
};

TEST_F(MappingsWindowOnScreen, TheTabSwitchesTheRowsAndTheTypeBeingLearnt) {
    // Mapping is switched on before the window opens, because the type being mapped decides which
    // tab it opens on.
    parameter_map_mappingenabled(document, sym("midi"), 1);
    DataViewComponent *c = open_from_box();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(shown(c), (std::vector<std::string>{"cutoff", "reso"})) << "opened on MIDI, being mapped";
    harness->click(tab_point(1));
    settle();
    EXPECT_EQ(window->filter, sym("key"));
    EXPECT_EQ(shown(c), std::vector<std::string>{"gain"});
    symbol *learnt = nullptr;
    parameter_map_ismapping(document, &learnt, nullptr);
    EXPECT_EQ(learnt, sym("key")) << "mapping mode follows the tab";
    harness->click(tab_point(0));
    settle();
    EXPECT_EQ(shown(c), (std::vector<std::string>{"cutoff", "reso"}));
}

TEST_F(MappingsWindowOnScreen, TypingASourceReplacesTheMappingAndKeepsItsRowSelected) {
    DataViewComponent *c = open_from_box();
    ASSERT_NE(c, nullptr);
    harness->window()->toFront(true);
    // Typed keys reach the window that has the keyboard focus, so nothing is typed until its peer
    // reports having it.
    pump_until([&] { return harness->window()->getPeer() && harness->window()->getPeer()->isFocused(); });
    const juce::Point<float> at = cell_centre(c, 0, "source");
    // Two clicks on the same point open the source cell for editing. Row 0 is cutoff at this
    // stage.
    harness->click(at);
    harness->click(at);
    settle();
    // Types CC#9/2. Shift is held for the capitals and the number sign only, and Return below
    // commits the text.
    for (unsigned long key : {XK_C, XK_C, XK_numbersign, XK_9, XK_slash, XK_2})
        harness->x_type(key, key == XK_C || key == XK_numbersign ? ShiftMask : 0);
    harness->x_type(XK_Return);
    settle();
    parameter_map *t = parameter_map_frompatcher(document, 0);
    // Channels are typed from 1 but stored from 0, so the 2 after the slash becomes chan 1 in the
    // source name.
    EXPECT_EQ(qor::mapping::stored(t, sym("midi"), sym("cutoff"))->srcname, sym("9.ctrl.1.chan.midi"));
    // The replacement is added at the end, so cutoff moves from row 0 to row 1. A selection kept
    // by row number would now be on reso.
    EXPECT_EQ(shown(c), (std::vector<std::string>{"reso", "cutoff"}));
    ASSERT_EQ(jdataview_selectedrowcount(dv()), 1);
    // The array of selected rows is allocated for the caller, who frees it below; the records it
    // points to stay the window's.
    t_rowref *sel = jdataview_getselectedrowsforview(dv(), nullptr);
    EXPECT_EQ(static_cast<parameter_mapinfo *>(sel[0])->dstname, sym("cutoff"))
        << "the replaced mapping's row is selected again";
    sysmem_freeptr(sel);

    // Removing the selected row is the window's command.
    object_method(&window->ob, sym("removemap"));
    settle();
    EXPECT_EQ(shown(c), std::vector<std::string>{"reso"});
}

} // namespace
