/*
** tests/projects/conflicts/conflicts_window_test.cpp
** The conflict window of a patcher holding a device's collective: a row
** per conflict with both versions and the action, the action menu's
** "Older" and "Newer", a choice changing the counts and the red of an
** undecided row, "refreshconflicts" after the disk matches again, the
** console's list, the window's first place and the place it was left
** at, and the window going with its patcher while the rows stay readable
** after the patcher lets its collective go.
*/
#include "../collectives/collective_merge_fixture.h"

#include "dataview/table/jdataview_internal.h"
#include "projects/conflicts/conflicts_window.h"
#include "support/document_window_harness.h"
#include "support/post_capture.h"
#include "support/window_settle.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/jdataview.h"
#include "qor/message.h"
#include "qor/sysmem.h"
#include "qor/patcher.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace qor::test;
using namespace qor::test::projects;

t_rowref row(qlong r) { return reinterpret_cast<t_rowref>(intptr_t(r)); }

class ConflictWindow : public CollectiveMerge {
protected:
    void SetUp() override {
        if (harness.no_display())
            GTEST_SKIP() << harness.failure();
        ASSERT_TRUE(harness.ready()) << harness.failure();
        CollectiveMerge::SetUp();
        disk("song.txt", "disk version", kDate);
        disk("notes.txt", "disk notes", kOtherDate);
        disk("same.txt", "12345", kDate);
        search();
        c = open_collective({{"song.txt", "TEXT", "device version", 0, kOtherDate},
                             {"same.txt", "TEXT", "12345", 0, kDate},
                             {"notes.txt", "TEXT", "device notes", 0, kOtherDate}});
        ASSERT_NE(c, nullptr);
        xpcoll_initmerge(c, 0);
        patcher = static_cast<object *>(object_new(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
        ASSERT_NE(patcher, nullptr);
        object_attr_setobj(patcher, gensym("collective"), c);
    }
    void TearDown() override {
        if (patcher)
            object_free(patcher);
        settle();
        CollectiveMerge::TearDown();
    }
    qor::conflicts::Window *show() {
        resolveconflicts_show(patcher);
        return qor::conflicts::window_of(patcher);
    }
    t_jdataview *table(qor::conflicts::Window *w) {
        auto *v = w ? reinterpret_cast<qor::conflicts::Viewer *>(w->viewer) : nullptr;
        return v ? v->dv : nullptr;
    }
    std::string text(t_jdataview *dv, const char *column, qlong r) {
        char t[512] = "";
        jdataview_getcelltext(dv, gensym(column), row(r), t, sizeof t);
        return t;
    }
    std::vector<std::string> menu(t_jdataview *dv, qlong r) {
        atom items[8];
        qlong n = 8, current = -1;
        char *enabled = nullptr;
        jdataview_getcellmenu(dv, gensym("action"), row(r), &n, items, &enabled, &current);
        std::vector<std::string> out;
        for (qlong i = 0; i < n; i++)
            out.push_back(atom_getsym(items + i)->name);
        if (enabled)
            sysmem_freeptr(enabled);
        return out;
    }
    // The window opens on a display of the test's own.
    DocumentWindowHarness harness;
    object *c = nullptr;
    object *patcher = nullptr;
};

TEST_F(ConflictWindow, ShowsEachConflictWithBothVersionsAndTheChosenAction) {
    qor::conflicts::Window *w = show();
    ASSERT_NE(w, nullptr);
    t_jdataview *dv = table(w);
    ASSERT_NE(dv, nullptr);
    EXPECT_EQ(jdataview_getnumrows(dv), 2) << "the identical file is no conflict";
    EXPECT_EQ(text(dv, "name", 1), "song.txt");
    EXPECT_EQ(text(dv, "name", 2), "notes.txt");
    EXPECT_NE(text(dv, "device", 1).find(" - 14 bytes"), std::string::npos) << text(dv, "device", 1);
    EXPECT_NE(text(dv, "disk", 1).find(" - 12 bytes"), std::string::npos) << text(dv, "disk", 1);
    EXPECT_EQ(text(dv, "action", 1), "\xE2\x86\x90 Use Device Version");
    // The device's copy is newer; equal dates make both the older.
    EXPECT_EQ(menu(dv, 1), (std::vector<std::string>{"No Action", "\xE2\x86\x90 Use (Newer) Device Version",
                                                     "Use (Older) Disk Version \xE2\x86\x92"}));
    EXPECT_EQ(menu(dv, 2), (std::vector<std::string>{"No Action", "\xE2\x86\x90 Use (Older) Device Version",
                                                     "Use (Older) Disk Version \xE2\x86\x92"}));

    // "No Action": undecided, red and bold, and the unfreeze would refuse.
    atom none;
    atom_setlong(&none, 0);
    object_method(w->viewer, gensym("action_setvalue"), gensym("action"), row(2), reinterpret_cast<void *>(qlong(1)),
                  &none);
    EXPECT_EQ(xpcoll_numunresolvedconflicts(c), 1);
    EXPECT_EQ(text(dv, "action", 2), "Choose...");
    jrgba colour{0, 0, 0, 1};
    qlong style = 0, align = 0;
    jdataview_getcelltextcolor(dv, gensym("action"), row(2), &colour);
    jdataview_getcelltextstyle(dv, gensym("action"), row(2), &style, &align);
    EXPECT_EQ(colour.red, 1);
    EXPECT_EQ(colour.green, 0);
    EXPECT_EQ(style, 1);
    atom disk_choice;
    atom_setlong(&disk_choice, 2);
    object_method(w->viewer, gensym("action_setvalue"), gensym("action"), row(2), reinterpret_cast<void *>(qlong(1)),
                  &disk_choice);
    EXPECT_EQ(xpcoll_numunresolvedconflicts(c), 0);
    EXPECT_EQ(xpcoll_nummergeactionusedisk(c), 1);
    EXPECT_EQ(text(dv, "action", 2), "Use Disk Version \xE2\x86\x92");

    PostCapture posts;
    object_method(&w->ob, gensym("listconflicts"));
    EXPECT_TRUE(posts.contains("conflict 1: song.txt: device ("));
    EXPECT_TRUE(posts.contains("conflict 2: notes.txt: device ("));

    // The disk made identical to the device's and compared again: the
    // last row goes.
    disk("notes.txt", "device notes", kOtherDate);
    xpcoll_initmerge(c, 0);
    object_method(&w->ob, gensym("refreshconflicts"));
    EXPECT_EQ(jdataview_getnumrows(dv), 1);
}

TEST_F(ConflictWindow, OpensFirstAtItsPlaceReopensWhereItWasAndGoesWithItsPatcher) {
    qor::conflicts::Window *w = show();
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->window, nullptr);
    qrect r{};
    jpatcher_get_rect(w->window, &r);
    EXPECT_EQ(r.x, 200);
    EXPECT_EQ(r.y, 100);
    EXPECT_EQ(r.width, 660);
    EXPECT_EQ(r.height, 380);
    EXPECT_EQ(show(), w) << "one window a patcher";
    // Moved, then closed: the next opens where it was left.
    object *view = jpatcher_get_firstview(w->window);
    ASSERT_NE(view, nullptr);
    atom moved[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(moved + i, std::vector<double>{240, 130, 500, 300}[size_t(i)]);
    object_attr_setvalueof(view, gensym("rect"), 4, moved);
    object_free(w->window);
    EXPECT_EQ(qor::conflicts::window_of(patcher), nullptr);
    w = show();
    ASSERT_NE(w, nullptr);
    jpatcher_get_rect(w->window, &r);
    EXPECT_EQ(r.x, 240);
    EXPECT_EQ(r.width, 500);

    // The patcher lets its collective go, as the unfreeze does: the rows
    // still read the entries the window holds.
    object_attr_setobj(patcher, gensym("collective"), nullptr);
    xpcoll_dereference(c);
    EXPECT_EQ(text(table(w), "name", 1), "song.txt");
    xpcoll_reference(c); // for the fixture's own letting go
    object_free(patcher);
    patcher = nullptr;
    settle();
}

} // namespace
