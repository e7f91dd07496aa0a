/*
** tests/dataview/watchpoints/tapviewer_test.cpp
** The Watchpoints window's viewer through its client messages: one row
** per watchpoint, added and removed with them; the cells' texts and the
** action's value; the menus with their enabled items; the action and
** number menus as undoable edits of the watched line; the number circle
** painted offscreen; and the window's show function reached by name.
*/
#include "boxes/watchpoints/watchpoint_fixture.h"

#include "core/registry/named_functions.h"
#include "dataview/watchpoints/tapwindow.h"
#include "patcher/controller/controller_record.h"
#include "support/headless_view.h"

#include "qor/boxtext.h"
#include "qor/defer.h"
#include "qor/dictionary.h"
#include "qor/jdataview.h"
#include "qor/jgraphics.h"
#include "qor/message.h"
#include "qor/patcher.h"
#include "qor/patcherview.h"
#include "qor/qelem.h"

#include <cmath>
#include <string>
#include <vector>

namespace qor::test {
namespace {

// Fixture for the viewer without a window of its own: viewer() makes the box, row() turns an index
// into a row reference, and text(), menu() and choose() ask and tell the box what a table would
// through its data view and messages. Edits made through choose() act on the watched patcher, and
// a removal also needs run_deferred() before it shows.
class TapViewerTest : public WatchpointTest {
protected:
    void SetUp() override {
        WatchpointTest::SetUp();
        tapcontroller_initclass();
    }
    void TearDown() override {
        // The flag is a global that one test sets to 1. Clearing it here keeps a test that ends
        // early from leaving later tests in a stopped debugger.
        g_msg_debug_intraceloop = 0;
        WatchpointTest::TearDown();
    }
    // The viewer box in a patcher of its own, as the window makes it.
    TapViewer *viewer() {
        object *window = patcher();
        dictionary *d = dictionary_new();
        dictionary_appendsym(d, gensym("qorclass"), gensym("tapviewer"));
        dictionary_appendfloat(d, gensym("rowheight"), 21);
        object *box = newobject_fromdictionary(window, d);
        object_free(d);
        // The class name is checked before the cast, because reinterpret_cast would accept a box
        // of any class. Callers get null instead.
        return box && object_classname(box) == gensym("tapviewer")
                   ? reinterpret_cast<TapViewer *>(box)
                   : nullptr;
    }
    // An index past the last row gives null rather than reading outside the vector, so a missing
    // row reaches the data view calls as a null reference.
    static t_rowref row(TapViewer *v, size_t i) {
        return i < v->rows->size() ? tapdisplay_row((*v->rows)[i]) : nullptr;
    }
    static std::string text(TapViewer *v, const char *column, t_rowref rr) {
        char buffer[512];
        jdataview_getcelltext(v->dv, gensym(column), rr, buffer, sizeof buffer);
        return buffer;
    }
    // The starting value -2 for current marks a menu call that never wrote it, and an enabled
    // entry of -1 marks a call that returned no enabled array. Neither can pass for a real answer.
    struct Menu {
        std::vector<std::string> items;
        std::vector<int> enabled;
        qlong current = -2;
    };
    static Menu menu(TapViewer *v, const char *column, t_rowref rr) {
        atom items[16];
        // n goes in as the room in items and comes back as the number of items, which then bounds
        // the loop.
        qlong n = 16;
        char *enabled = nullptr;
        Menu m;
        jdataview_getcellmenu(v->dv, gensym(column), rr, &n, items, &enabled, &m.current);
        for (qlong i = 0; i < n; ++i) {
            m.items.push_back(atom_getsym(items + i)->name);
            m.enabled.push_back(enabled ? enabled[i] : -1);
        }
        // The data view allocates the enabled array and the caller owns it, so it is freed once
        // its values have been copied.
        if (enabled)
            sysmem_freeptr(enabled);
        return m;
    }
    // Sends the message that a menu choice would send, with one atom holding the item's index from
    // 0. Separators count too: in the number menu "Disable History" is 4 because "-" is 3.
    static void choose(TapViewer *v, const char *message, t_rowref rr, qlong index) {
        atom a;
        atom_setlong(&a, index);
        object_method(&v->b.b_ob, gensym(message), gensym(""), rr, qlong(1), &a);
    }
    // Each round empties the scheduler and then the qelem queue. Repeating it lets work that one
    // queue puts on the other run within the same call.
    static void run_deferred() {
        for (int i = 0; i < 3; ++i) {
            sched_dequeue();
            sysqelem_dequeue();
        }
    }
};

TEST_F(TapViewerTest, RowsFollowTheWatchpointsInNumberOrder) {
    object *first = tap(WIRETAP_FLAG_MONITOR, 9);
    TapViewer *v = viewer();
    ASSERT_NE(v, nullptr);
    ASSERT_NE(v->dv, nullptr);
    EXPECT_EQ(tapviewer_current(), v);
    EXPECT_EQ(jdataview_getnumrows(v->dv), 1);
    EXPECT_EQ((*v->rows)[0]->wiretap, first);
    EXPECT_EQ(jdataview_getnumcolumns(v->dv), 7);

    // A watchpoint added while the window is open gets its row at once.
    inlet_append(to, to, nullptr, nullptr);
    // This line ends at inlet 1, so the inlet has to be appended to the sink before the line is
    // made.
    object *second = jpatchline_new(p, &from->b.b_ob, 0, &to->b.b_ob, 1);
    set_info(second, 2, WIRETAP_FLAG_MONITOR);
    ASSERT_EQ(jdataview_getnumrows(v->dv), 2);
    EXPECT_EQ((*v->rows)[1]->wiretap, jpatchline_get_wiretap(second));

    // Setting the info to 0, 0 takes the watchpoint off the first line. The row left at index 0
    // must then belong to the second one.
    set_info(joined, 0, 0);
    ASSERT_EQ(jdataview_getnumrows(v->dv), 1);
    EXPECT_EQ((*v->rows)[0]->wiretap, jpatchline_get_wiretap(second));
}

TEST_F(TapViewerTest, CellsShowTheWatchpoint) {
    object *t = tap(WIRETAP_FLAG_MONITOR, 4);
    object_attr_setsym(p, gensym("title"), gensym("watched"));
    TapViewer *v = viewer();
    t_rowref rr = row(v, 0);
    // A row reference and its row object are the same pointer here.
    EXPECT_EQ(jdataview_getrowobject(v->dv, rr), reinterpret_cast<void *>(rr));
    trace_enable(1);
    for (qlong n : {10, 20, 30, 40})
        outlet_int(out, n);
    atom a[2];
    atom_setsym(a, gensym("pitch"));
    atom_setlong(a + 1, 60);
    outlet_anything(out, gensym("note"), 2, a);
    EXPECT_EQ(text(v, "classname", rr), "patcher_test_box");
    EXPECT_EQ(text(v, "value", rr), "note pitch 60");
    // Four ints and one "note" message make five; the count goes by messages, not by atoms.
    EXPECT_EQ(text(v, "count", rr), "5");
    // Atom by atom the outlet sent 10 20 30 40 note pitch 60. The history text reads this
    // backwards, starting after the newest atom, 60, and stops at three.
    EXPECT_EQ(text(v, "history", rr), "pitch note 40");
    char small[5];
    jdataview_getcelltext(v->dv, gensym("value"), rr, small, sizeof small);
    EXPECT_STREQ(small, "note") << "cut to the size less one";
    (void)t;
}

TEST_F(TapViewerTest, TheActionsValueFollowsTheFlags) {
    // Flag 1 is watch, 2 is break and 4 is print. Print has a menu item only together with watch
    // (5 gives index 4); 4 alone and 7 match no item and fall back to 0, "none".
    const struct {
        qlong flags, index;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 0}, {5, 4}, {7, 0}};
    for (const auto &c : cases) {
        EXPECT_EQ(tapwindow_actionindex(c.flags), c.index) << "flags " << c.flags;
    }
    const qlong flags[] = {0, 1, 2, 3, 5};
    for (qlong i = 0; i < 5; ++i)
        EXPECT_EQ(tapwindow_actionflags(i), flags[i]);
    // An index past the five items gives -1, which cannot be confused with 0, the flags of "none".
    EXPECT_EQ(tapwindow_actionflags(5), -1);

    object *t = tap(WIRETAP_FLAG_MONITOR | WIRETAP_FLAG_PRINT, 1);
    TapViewer *v = viewer();
    // As with the menu, argc is the room going in and the number of values coming out, here 4 and
    // then 1.
    qlong argc = 4;
    atom values[4];
    jdataview_getcellvalue(v->dv, gensym("action"), row(v, 0), &argc, values);
    ASSERT_EQ(argc, 1);
    EXPECT_EQ(atom_getlong(values), 4);
    const Menu m = menu(v, "action", row(v, 0));
    EXPECT_EQ(m.items, (std::vector<std::string>{"none", "watch", "break", "break/watch", "print"}));
    EXPECT_EQ(m.current, 4);
    (void)t;
}

TEST_F(TapViewerTest, TheNumberMenuEnablesWhatTheWatchpointAllows) {
    object *t = tap();
    TapViewer *v = viewer();
    t_rowref rr = row(v, 0);
    const std::vector<std::string> items = {
        "Remove Watchpoint", "Show in Patcher", "Reset Count", "-", "Disable History",
        "Clear History", "Open History in Text Window"};
    Menu m = menu(v, "number", rr);
    EXPECT_EQ(m.items, items);
    // The separator is never enabled, and the last two items need a history to work on.
    EXPECT_EQ(m.enabled, (std::vector<int>{1, 1, 1, 0, 1, 0, 0})) << "no history yet";

    trace_enable(1);
    outlet_int(out, 3);
    g_msg_debug_intraceloop = 1;
    m = menu(v, "number", rr);
    // Only the first item is turned off by the stopped debugger. The last two are now on because
    // the int sent above was recorded.
    EXPECT_EQ(m.enabled, (std::vector<int>{0, 1, 1, 0, 1, 1, 1}))
        << "nothing removed while the debugger is stopped";
    g_msg_debug_intraceloop = 0;

    choose(v, "number_setvalue", rr, 4);
    // Item 4 is a toggle: choosing it stops the recording, and the same position then offers
    // "Enable History".
    EXPECT_EQ(wiretap_getrecording(t), 0);
    EXPECT_EQ(menu(v, "number", rr).items[4], "Enable History");
    choose(v, "number_setvalue", rr, 2);
    EXPECT_EQ(wiretap_getcount(t), 0);
    choose(v, "number_setvalue", rr, 5);
    EXPECT_EQ(wiretap_historylength(t), 0);
    EXPECT_EQ(menu(v, "number", rr).enabled[5], 0);
}

TEST_F(TapViewerTest, ChangingTheActionIsOneUndoableEdit) {
    object *t = tap(WIRETAP_FLAG_MONITOR, 6);
    TapViewer *v = viewer();
    object *c = jpatcher_get_controller(p);
    ASSERT_NE(c, nullptr);
    choose(v, "action_setvalue", row(v, 0), 4);
    EXPECT_EQ(wiretap_get_flags(t), 5);
    EXPECT_EQ(std::string(jpatchercontroller_topundoname(c)), "Modify Watchpoint");
    choose(v, "action_setvalue", row(v, 0), 4); // no change: no edit
    jpatchercontroller_undo(c);
    // The edit and its undo change the flags of the same watchpoint object, so pointers held to it
    // stay good. Had the repeated choice made an edit of its own, this single undo would leave the
    // flags at 5 and an undo name on the stack.
    EXPECT_EQ(jpatchline_get_wiretap(joined), t);
    EXPECT_EQ(wiretap_get_flags(t), 1);
    EXPECT_EQ(std::string(jpatchercontroller_topundoname(c)), "");
}

TEST_F(TapViewerTest, RemovingFromTheWindowIsDeferredAndUndoable) {
    tap(WIRETAP_FLAG_MONITOR | WIRETAP_FLAG_BREAK, 8);
    TapViewer *v = viewer();
    // The controller is that of the watched patcher, not of the patcher holding the viewer: the
    // removal is undone where the line lives.
    object *c = jpatcher_get_controller(p);
    choose(v, "number_setvalue", row(v, 0), 0);
    EXPECT_NE(jpatchline_get_wiretap(joined), nullptr) << "later, not inside the menu";
    run_deferred();
    EXPECT_EQ(jpatchline_get_wiretap(joined), nullptr);
    EXPECT_EQ(jdataview_getnumrows(v->dv), 0);
    EXPECT_EQ(std::string(jpatchercontroller_topundoname(c)), "Remove Watchpoint");
    jpatchercontroller_undo(c);
    // The watchpoint is looked up again after the undo, and its number and flags are compared
    // instead of its address.
    object *back = jpatchline_get_wiretap(joined);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(wiretap_get_id(back), 8);
    EXPECT_EQ(wiretap_get_flags(back), 3);
    EXPECT_EQ(jdataview_getnumrows(v->dv), 1) << "the restored watchpoint has its row again";
}

TEST_F(TapViewerTest, ARemovalWhoseWatchpointWentMeanwhileDoesNothing) {
    tap();
    TapViewer *v = viewer();
    choose(v, "number_setvalue", row(v, 0), 0);
    // The watchpoint goes after the removal was queued and before it runs, so the queued work must
    // cope with finding none.
    set_info(joined, 0, 0);
    run_deferred();
    EXPECT_EQ(jpatchline_get_wiretap(joined), nullptr);
}

// The circle's colour at a pixel the number leaves alone, and nothing
// above it: the circle stands on the middle of the cell's height.
TEST_F(TapViewerTest, TheNumberCircleIsPaintedCentredInTheCell) {
    MessageThreadForTest gui;
    object *t = tap(WIRETAP_FLAG_MONITOR, 1);
    TapViewer *v = viewer();
    object *view = headless_view(p);
    ASSERT_NE(view, nullptr);
    // The cell is taller than wide so the two ways of centring differ. By height the circle's
    // middle is at y 20; by width it would be at y 11 and cover the pixel at y 6 that must stay
    // empty.
    constexpr int kWidth = 22, kHeight = 40;
    auto paint = [&](qlong flags) {
        wiretap_setflags(t, flags);
        t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, kWidth, kHeight);
        t_jgraphics *g = jgraphics_create(s);
        patcherview_set_jgraphics(view, g);
        jdataview_clientpaintcell(v->dv, gensym("number_paint"), view, gensym("number"), row(v, 0),
                                  kWidth, kHeight, 0, 0);
        // The view lets go of the graphics context before it is destroyed, so it never keeps a
        // dangling pointer. The surface goes to the caller, who destroys it.
        patcherview_set_jgraphics(view, nullptr);
        jgraphics_destroy(g);
        return s;
    };
    auto pixel = [](t_jsurface *s, int x, int y) {
        jrgba c{};
        jgraphics_image_surface_get_pixel(s, x, y, &c);
        return std::vector<int>{int(std::lround(c.red * 255)), int(std::lround(c.green * 255)),
                                int(std::lround(c.blue * 255)), int(std::lround(c.alpha * 255))};
    };
    // Flags 3 are left out because their colour depends on whether tracing is on; they are checked
    // after the loop.
    const struct {
        qlong flags;
        std::vector<int> rgba;
    } colours[] = {{5, {95, 173, 210, 255}},
                   {1, {235, 161, 88, 255}},
                   {2, {221, 70, 82, 255}},
                   {0, {204, 219, 204, 255}}};
    for (const auto &c : colours) {
        SCOPED_TRACE(c.flags);
        t_jsurface *s = paint(c.flags);
        EXPECT_EQ(pixel(s, 5, kHeight / 2), c.rgba);
        EXPECT_EQ(pixel(s, kWidth / 2, 6)[3], 0) << "nothing where a width-placed circle would be";
        EXPECT_EQ(pixel(s, kWidth / 2, kHeight / 2 + 10)[3], 0);
        jgraphics_surface_destroy(s);
    }
    // Break and watch: the red centre, dimmed while tracing is off.
    t_jsurface *dim = paint(3);
    // The pixel lies 4 left of the circle's middle and 1 below it, within the red centre.
    const std::vector<int> off = pixel(dim, 7, kHeight / 2 + 1);
    jgraphics_surface_destroy(dim);
    trace_enable(1);
    t_jsurface *bright = paint(3);
    const std::vector<int> on = pixel(bright, 7, kHeight / 2 + 1);
    jgraphics_surface_destroy(bright);
    EXPECT_EQ(on, (std::vector<int>{221, 70, 82, 255}));
    // The dimmed centre is 68% red over 32% of the watch colour: for the red channel 221 * 0.68 +
    // 235 * 0.32 is about 225.5. The tolerance of 2 takes up rounding.
    EXPECT_NEAR(off[0], 221 * 0.68 + 235 * 0.32, 2);
    EXPECT_NEAR(off[1], 70 * 0.68 + 161 * 0.32, 2);
    EXPECT_NEAR(off[2], 82 * 0.68 + 88 * 0.32, 2);
    object_free(view);
}

TEST(TapController, ShowIsReachedByNameAndTheSymbolBindsNoCode) {
    // This test does without the fixture, so it has to set up the class itself.
    tapcontroller_initclass();
    EXPECT_EQ(named_function("tapcontroller_show"), &tapcontroller_show);
    // A message to the symbol finds no object bound to it.
    EXPECT_EQ(gensym("tapcontroller_show")->thing, nullptr);
    EXPECT_EQ(named_function("no_such_function"), nullptr);
}

} // namespace
} // namespace qor::test
