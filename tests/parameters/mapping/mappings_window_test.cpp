// The mappings window without a display: the source type it opens on,
// its rows per type, what each cell shows, offers and lets be edited,
// edits through the table's undoable operations and the undo items they
// enable, selection giving the learning focus, and the remove commands.
#include "mapping_fixture.h"
#include "support/test_theme.h"

#include "objects/objects_entries.h"
#include "parameters/mapping/parameter_map_window.h"
#include "patcher/controller/controller_record.h"
#include "patcher/undo/undo_record.h"
#include "windows/frame/frame_hooks.h"

#include "dataview/table/jdataview_internal.h"
#include "qor/colors.h"
#include "qor/jdataview.h"
#include "qor/linklist.h"
#include "qor/menu.h"
#include "qor/obex.h"
#include "qor/scheduler.h"

#include <string>
#include <tuple>
#include <vector>

namespace qor::test::mapping {
namespace {

using qor::mapping::MapWinData;
using qor::mapping::MapWindow;

// A view that keeps the learning focus it is given.
struct FocusView {
    // The object header has to stay the first member, since the class system treats a pointer to
    // the object as a pointer to its header.
    object ob;
    // Must be set before the view is linked or freed, because the class's free method unlinks the
    // view from this patcher.
    object *patcher;
    object *focus;
};

// The static initialiser builds the class once, on first use. It is not registered under a name,
// so instances come from object_alloc with this pointer.
qorclass *focusview_class() {
    static qorclass *c = [] {
        // Freeing the view unlinks it, so the patcher is not left with a pointer to a view that is
        // gone.
        qorclass *k = class_new("mapwindow_test_view", nullptr,
                                M(+[](FocusView *x) { jpatcher_unlinkview(x->patcher, &x->ob); }),
                                sizeof(FocusView), nullptr, 0);
        class_addmethod(k, M(+[](FocusView *x, object *box) {
                            x->focus = box;
                            return nullptr;
                        }),
                        "setlearningfocusbox", ATOM_CANT, 0);
        // Gives the patcher's notices a method to arrive at; the test has no use for what they
        // say.
        class_addmethod(k, M(+[](FocusView *) { return nullptr; }), "patchernotify", ATOM_CANT, 0);
        return k;
    }();
    return c;
}

// The window refreshes its rows from deferred work, and such work may queue more, so both queues
// are run four times over.
void run_main_queue() {
    for (int i = 0; i < 4; i++) {
        sched_dequeue();
        sysqelem_dequeue();
    }
}

class MappingsWindow : public MappingTest {
protected:
    void SetUp() override {
        MappingTest::SetUp();
        // The window's tab and line come from the interface boxes, which the
        // program makes at start-up; a test alone in its process makes them here.
        tab_initclass();
        live_line_initclass();
        parameter_map_init();
        param("cutoff");
        param("reso");
        param("gain", "1", "0 10");
    }
    void TearDown() override {
        // The view goes before the base fixture is torn down, because its free method still uses
        // the patcher.
        if (view)
            object_free(view);
        MappingTest::TearDown();
    }
    // Returns the table's window, making it if there is none, with its rows filled by the time the
    // queues have run. Repeated calls give the same window until a test frees it.
    MapWindow *window() {
        auto *w = reinterpret_cast<MapWindow *>(parameter_map_showmappings(p));
        run_main_queue();
        return w;
    }
    MapWinData *box(MapWindow *w) { return reinterpret_cast<MapWinData *>(w->table_box); }
    // Lists the records behind the rows of section 0, in order. They belong to the window and are
    // replaced when it refills, so the pointers should not be kept across an edit.
    std::vector<parameter_mapinfo *> rows(MapWindow *w) {
        qlong n = 0;
        t_rowref *refs = jdataview_section_getallrows(box(w)->dv, jdataview_getnthsection(box(w)->dv, 0), &n);
        std::vector<parameter_mapinfo *> out;
        for (qlong i = 0; i < n; i++)
            out.push_back(static_cast<parameter_mapinfo *>(refs[i]));
        // Only the array of references is the caller's to free. It may still be null when the
        // section has no rows.
        if (refs)
            sysmem_freeptr(refs);
        return out;
    }
    qlong shown_rows(MapWindow *w) { return jdataview_getnumrows(box(w)->dv); }
    // Joins the rows' parameter names with spaces, such as "cutoff reso", and gives an empty
    // string for no rows, so one comparison checks both content and order.
    std::string shown(MapWindow *w) {
        std::string out;
        for (parameter_mapinfo *m : rows(w))
            out += std::string(out.empty() ? "" : " ") + m->dstname->name;
        return out;
    }
    std::string text(MapWindow *w, const char *column, parameter_mapinfo *m) {
        char buffer[256];
        jdataview_getcelltext(box(w)->dv, gensym(column), m, buffer, sizeof buffer);
        return buffer;
    }
    // Parses the text into atoms and sends them to the table box as an edited cell's new value.
    // The queues then run, which lets the rows refill, so callers look the row up again with
    // row_of.
    void set(MapWindow *w, const char *column, parameter_mapinfo *m, const char *typed) {
        qlong n = 0;
        // A zero count and a null pointer make atom_setparse allocate the atoms, which is why they
        // are freed after the call.
        atom *argv = nullptr;
        atom_setparse(&n, &argv, typed);
        object_method(box(w), gensym("map_setvalue"), gensym(column), m, reinterpret_cast<void *>(n), argv);
        sysmem_freeptr(argv);
        run_main_queue();
    }
    // Finds the row by its parameter name among the rows of the type now shown; a mapping of the
    // other type gives null.
    parameter_mapinfo *row_of(MapWindow *w, const char *dst) {
        for (parameter_mapinfo *m : rows(w))
            if (m->dstname == gensym(dst))
                return m;
        return nullptr;
    }
    object *controller() { return jpatcher_get_controller(p); }
    qlong enabled(MapWindow *w, const char *command) {
        return object_commandenabled(&w->ob, gensym(command));
    }
    // Stays null unless a test links a view; TearDown frees it.
    FocusView *view = nullptr;
};

TEST_F(MappingsWindow, ItOpensOnTheTypeBeingMappedOrTheOnlyTypeMapped) {
    ASSERT_EQ(map({"key", "0.modifiers.97.code.key", "gain", 0, 10, 1}), 0);
    EXPECT_EQ(window()->filter, gensym("key")) << "only key mappings";
    // The window is freed between the checks because a living one would be returned as it is, with
    // the filter it already has. Only a new window chooses its type afresh.
    object_free(&window()->ob);
    ASSERT_EQ(map({"midi", "7.ctrl.0.chan.midi", "cutoff"}), 0);
    // With both types mapped and neither being learnt, the window opens on midi.
    EXPECT_EQ(window()->filter, gensym("midi"));
    object_free(&window()->ob);
    parameter_map_mappingenabled(p, gensym("key"), 1);
    EXPECT_EQ(window()->filter, gensym("key")) << "the type being mapped";
    EXPECT_EQ(window(), window()) << "one window per table, kept";
}

TEST_F(MappingsWindow, RowsCellsMenusAndEditabilityFollowEachMapping) {
    // The values 0.25, 0.75, 2.5 and 3 come back in the cells below as "0.250", "0.750", "2.500"
    // and "3". The others are away from their usual settings too, so a column showing the wrong
    // field stands out.
    ASSERT_EQ(map({"midi", "7.ctrl.0.chan.midi", "cutoff", 0.25, 0.75, 2, 2.5, 3, 0, 2, 1}), 0);
    ASSERT_EQ(map({"midi", "60.note.0.chan.midi", "reso", 0, 1, 1, 1, 0, 2}), 0);
    ASSERT_EQ(map({"key", "0.modifiers.97.code.key", "gain", 0, 10, 1}), 0);
    MapWindow *w = window();
    // The key mapping of gain is in the table but not in the rows, as the filter is midi.
    EXPECT_EQ(shown(w), "cutoff reso");
    parameter_mapinfo *cc = row_of(w, "cutoff"), *note = row_of(w, "reso");
    ASSERT_TRUE(cc && note);
    // One column with its expected text and editability for a controller and for a note. The two
    // differ in editability only for exponent, steps and relative, which a note does not let be
    // edited. The source text counts channels from 1, so chan 0 reads as "CC#7/1".
    struct Cell {
        const char *column;
        std::string cc_text, note_text;
        qlong cc_editable, note_editable;
    } cells[] = {
        {"active", "1", "1", 1, 1},
        {"type", "midi", "midi", 0, 0},
        {"source", "CC#7/1", "NOTE#60/1", 1, 1},
        {"parameter", "cutoff", "reso", 1, 1},
        {"min", "0.250", "0.000", 1, 1},
        {"zod", "0.750", "1.000", 1, 1},
        {"exponent", "2.500", "1.000", 1, 0},
        {"steps", "3", "0", 1, 0},
        {"relative", "Push User / Arturia REL 2", "Off", 1, 0},
        {"trigger", "Toggle", "Cycle", 1, 1},
        {"pickup", "Scale", "Off", 1, 1},
        {"value", "0.000", "0.000", 0, 0},
        {"nosuch", "INVALID", "INVALID", 0, 0},
    };
    for (const Cell &c : cells) {
        EXPECT_EQ(text(w, c.column, cc), c.cc_text) << c.column;
        EXPECT_EQ(text(w, c.column, note), c.note_text) << c.column;
        EXPECT_EQ(jdataview_getcelleditable(box(w)->dv, gensym(c.column), cc), c.cc_editable) << c.column;
        EXPECT_EQ(jdataview_getcelleditable(box(w)->dv, gensym(c.column), note), c.note_editable) << c.column;
    }
    // Only cells that cannot be edited are drawn in the disabled colour.
    const ThemeColour theme[] = {{"inspector_disabled_text", 128, 64, 32}};
    install_theme(theme);
    jrgba disabled{};
    jcolor_getcolor(gensym("inspector_disabled_text"), &disabled, nullptr);
    // The last field says whether the text turns grey. The type column cannot be edited either,
    // yet it keeps the colour it was given.
    for (const auto &[column, row, grey] :
         {std::tuple{"steps", note, true}, {"steps", cc, false}, {"relative", note, true},
          {"relative", cc, false}, {"type", cc, false}}) {
        // The method changes the colour in place, so a starting value left untouched means not
        // grey. The theme's 128 out of 255 is about 0.502 and not 0.5, which is what lets the
        // exact comparisons tell the two apart.
        jrgba c{0.5, 0.25, 0.125, 1};
        object_method(box(w), gensym("getcelltextcolor"), gensym(column), row, &c);
        EXPECT_EQ(c.red == disabled.red && c.green == disabled.green, grey) << column;
        EXPECT_EQ(c.red == 0.5, !grey) << column;
    }

    atom items[16];
    // The count goes in as the room in items and comes out as the number of entries, so it is set
    // to 16 again before the second call.
    qlong count = 16, current = -1;
    char *on = nullptr;
    jdataview_getcellmenu(box(w)->dv, gensym("pickup"), cc, &count, items, &on, &current);
    ASSERT_EQ(count, 3);
    EXPECT_STREQ(atom_getsym(items + 1)->name, "Pickup");
    // The index counts from 0, so 2 is the third entry, the one the pickup cell shows as Scale.
    EXPECT_EQ(current, 2);
    count = 16;
    jdataview_getcellmenu(box(w)->dv, gensym("min"), cc, &count, items, &on, &current);
    EXPECT_EQ(count, 0) << "no menu in a number cell";

    atom v;
    qlong n = 1;
    // A cell's value is the stored one and not its text: steps gives the number 3, and source
    // gives the full control name where the cell shows CC#7/1.
    jdataview_getcellvalue(box(w)->dv, gensym("steps"), cc, &n, &v);
    EXPECT_EQ(atom_getlong(&v), 3);
    n = 1;
    jdataview_getcellvalue(box(w)->dv, gensym("source"), cc, &n, &v);
    EXPECT_EQ(atom_getsym(&v), gensym("7.ctrl.0.chan.midi"));

    // The notice is sent from the table, which shows that the window listens to it and needs no
    // click on its tab.
    object_notify(table(), gensym("updatefilter"), gensym("key"));
    EXPECT_EQ(shown(w), "gain") << "the table's filter notice switches the rows";
}

TEST_F(MappingsWindow, EditsAreUndoableStepsAndTheRowStaysSelected) {
    ASSERT_EQ(map({"midi", "7.ctrl.0.chan.midi", "cutoff"}), 0);
    ASSERT_EQ(map({"midi", "8.ctrl.0.chan.midi", "reso"}), 0);
    MapWindow *w = window();
    EXPECT_EQ(enabled(w, "undo"), 0) << "no mapping edit yet";
    // The depth of the stack is taken before the first edit, so the check after it proves that
    // replacing a source, a removal and an addition, adds one step only.
    const size_t before = jpatchercontroller_undomanager(controller())->u_undostack->size();

    set(w, "source", row_of(w, "cutoff"), "CC#9/2");
    EXPECT_EQ(stored("midi", "cutoff")->srcname, gensym("9.ctrl.1.chan.midi"));
    EXPECT_EQ(jpatchercontroller_undomanager(controller())->u_undostack->size(), before + 1);
    EXPECT_EQ(shown(w), "reso cutoff") << "the new mapping comes last";
    EXPECT_EQ(text(w, "source", row_of(w, "cutoff")), "CC#9/2") << "refilled";

    set(w, "source", row_of(w, "cutoff"), "no such control");
    EXPECT_EQ(stored("midi", "cutoff")->srcname, gensym("9.ctrl.1.chan.midi")) << "unreadable";
    set(w, "zod", row_of(w, "reso"), "0.5");
    EXPECT_DOUBLE_EQ(stored("midi", "reso")->zod, 0.5);
    set(w, "active", row_of(w, "reso"), "0");
    EXPECT_EQ(stored("midi", "reso")->active, 0);
    set(w, "type", row_of(w, "reso"), "key");
    EXPECT_EQ(stored("midi", "reso")->srctype, gensym("midi")) << "the type is never set";

    EXPECT_EQ(enabled(w, "undo"), 1);
    object_method(&w->ob, gensym("undo"));
    // The window's undo and the controller's work on the same stack. The first brings zod back to
    // 1, and the controller's undo below then takes cutoff's source from 9.ctrl.1 back to
    // 7.ctrl.0.
    EXPECT_DOUBLE_EQ(stored("midi", "reso")->zod, 1);
    EXPECT_EQ(enabled(w, "redo"), 1);
    ASSERT_EQ(jpatchercontroller_undo(controller()), 0);
    EXPECT_EQ(stored("midi", "cutoff")->srcname, gensym("7.ctrl.0.chan.midi"));
}

// The rows are the window's own copies: a mapping the table deletes is
// freed at once, long before the refresh refills the window.
TEST_F(MappingsWindow, RowsOutliveTheRecordsTheTableFrees) {
    ASSERT_EQ(map({"midi", "7.ctrl.0.chan.midi", "cutoff"}), 0);
    MapWindow *w = window();
    parameter_mapinfo *row = row_of(w, "cutoff");
    ASSERT_NE(row, nullptr);
    EXPECT_NE(row, stored("midi", "cutoff"));
    ASSERT_EQ(parameter_map_deletemap_forsource(p, gensym("midi"), gensym("cutoff")), 0);
    // The queues must not run between the deletion and this line. The row is read while the
    // table's record is already gone, which works only because the row is a copy.
    EXPECT_EQ(text(w, "parameter", row), "cutoff") << "before the refresh";
    run_main_queue();
    EXPECT_EQ(shown(w), "");
}

TEST_F(MappingsWindow, SelectionGivesTheLearningFocusAndRemovingAllIsOneStep) {
    ASSERT_EQ(map({"midi", "7.ctrl.0.chan.midi", "cutoff"}), 0);
    ASSERT_EQ(map({"midi", "8.ctrl.0.chan.midi", "reso"}), 0);
    ASSERT_EQ(map({"midi", "9.ctrl.0.chan.midi", "gain"}), 0);
    view = static_cast<FocusView *>(object_alloc(focusview_class()));
    view->patcher = p;
    view->focus = nullptr;
    jpatcher_linkview(p, &view->ob);
    // Mapping has to be on for the selection to count, since the learning focus belongs to mapping
    // mode.
    parameter_map_mappingenabled(p, gensym("midi"), 1);
    MapWindow *w = window();
    // Sends what the data view sends when a row is selected, so no display is needed. The expected
    // focus is the box that carries the row's parameter.
    object_method(box(w), gensym("selectedrow"), row_of(w, "reso"));
    EXPECT_EQ(view->focus, parameter_api_box_fromparamname(p, gensym("reso")));
    object_method(box(w), gensym("unselected"));
    EXPECT_EQ(view->focus, parameter_api_box_fromparamname(p, gensym("reso"))) << "unchanged";

    const size_t before = jpatchercontroller_undomanager(controller())->u_undostack->size();
    object_method(&w->ob, gensym("removeallmaps"));
    run_main_queue();
    EXPECT_EQ(shown(w), "");
    EXPECT_EQ(jpatchercontroller_undomanager(controller())->u_undostack->size(), before + 1);
    EXPECT_EQ(enabled(w, "undo"), 1);
    // A single undo must bring back all three mappings, and in their first order, because their
    // removal was recorded as one step.
    ASSERT_EQ(jpatchercontroller_undo(controller()), 0);
    run_main_queue();
    EXPECT_EQ(shown(w), "cutoff reso gain");
}

// The drawer's Mappings tab asks the frame's hook for the window and has it
// make a view of its own, which the window then lays out.
TEST_F(MappingsWindow, TheDrawersTabGetsAViewOfTheWindow) {
    // The view makes toolkit components, so the toolkit is started first. Being declared first, it
    // also shuts down last, after the window has been freed.
    juce::ScopedJuceInitialiser_GUI toolkit;
    ASSERT_EQ(map({"midi", "7.ctrl.0.chan.midi", "cutoff"}), 0);
    auto show = qor::frame_hooks().parameter_map_showmappings;
    ASSERT_NE(show, nullptr);
    auto *w = reinterpret_cast<MapWindow *>(show(p));
    ASSERT_NE(w, nullptr);
    auto *shown = static_cast<object *>(object_method(&w->ob, gensym("makepatcherview"), reinterpret_cast<void *>(1)));
    ASSERT_NE(shown, nullptr);
    // The window keeps the view it made and hands out that same one afterwards.
    EXPECT_EQ(object_method(&w->ob, gensym("getpatcherview")), shown);
    EXPECT_EQ(object_attr_getobj(shown, gensym("owner")), &w->ob);
    ASSERT_NE(w->tab, nullptr) << "the tab is made with the view";
    EXPECT_EQ(object_attr_getsym(w->tab, gensym("activetabname")), gensym("MIDI"));
    run_main_queue();
    EXPECT_EQ(shown_rows(w), 1);
    object_free(&w->ob); // takes its view and patcher along
}

} // namespace
} // namespace qor::test::mapping
