/*
** tests/projects/conflicts/conflicts_window_test.cpp
** The conflict window of a patcher holding a device's collective: a row
** per conflict with both versions and the action, the action menu's
** "Older" and "Newer", a choice changing the counts and the red of an
** undecided row, "refreshconflicts" after the disk matches again, the
** console's list, the window's first place and the place it was left
** at, and the window going with its patcher while the rows stay readable
** after the patcher lets its collective go. On the screen: the red of an
** undecided row read from the window's pixels, the action menu chosen
** with keys, and double clicks opening either version.
*/
#include "../collectives/collective_merge_fixture.h"

#include "dataview/table/data_view_component.h"
#include "dataview/table/hierarchical_table_list_box.h"
#include "dataview/table/jdataview_internal.h"
#include "files/loading/loading_hooks.h"
#include "projects/conflicts/conflicts_window.h"
#include "support/document_window_harness.h"
#include "support/post_capture.h"
#include "support/menu_driver.h"
#include "support/window_settle.h"
#include "tests/dataview/table/table_in_window.h"
#include "windows/wind/qor_top_level_window.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/jdataview.h"
#include "qor/message.h"
#include "qor/sysmem.h"
#include "qor/patcher.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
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

// The window as a person sees it: opened through the harness, its cells
// found in the table on the screen.
class ConflictWindowOnScreen : public ConflictWindow {
protected:
    void SetUp() override {
        ConflictWindow::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        w = show();
        ASSERT_NE(w, nullptr);
        object *wind = nullptr;
        if (object *view = jpatcher_get_firstview(w->window))
            object_method(view, gensym("getwind"), &wind);
        ASSERT_TRUE(wind && harness.adopt(wind)) << harness.failure();
        list = qor::test::table_in(*harness.window());
        ASSERT_NE(list, nullptr);
        saved_open = qor::loading_hooks().texteditor_openfile;
        qor::loading_hooks().texteditor_openfile = [](const char *name, int16_t path) -> qlong {
            opened().emplace_back(name, path);
            return 0;
        };
        opened().clear();
    }
    void TearDown() override {
        qor::loading_hooks().texteditor_openfile = saved_open;
        harness.forget(); // the window goes with its patcher
        ConflictWindow::TearDown();
    }
    static std::vector<std::pair<std::string, int16_t>> &opened() {
        static std::vector<std::pair<std::string, int16_t>> files;
        return files;
    }
    juce::Rectangle<int> cell(qlong r, const char *column) {
        t_jdataview *dv = table(w);
        HierarchicalTableListBox *t = list->getTable();
        const int id = int(jcolumn_getid(jdataview_getnamedcolumn(dv, gensym(column))));
        const int index = int(jdataview_row2id(dv, row(r), nullptr));
        const juce::Rectangle<int> area =
            t->getSectionCellPosition(jdataview_getnthsection(dv, 0), id, index, true);
        return harness.window()->getLocalArea(t, area);
    }
    // Pixels of the cell that are plainly red ink.
    int red_pixels(qlong r) {
        settle_windows();
        EXPECT_TRUE(harness.paint_now()) << harness.failure();
        const juce::Image image = harness.pixels();
        const juce::Rectangle<int> area = cell(r, "action");
        int red = 0;
        for (int y = area.getY(); y < area.getBottom(); y++)
            for (int x = area.getX(); x < area.getRight(); x++) {
                const juce::Colour p = image.getPixelAt(x, y);
                red += p.getRed() > 180 && p.getGreen() < 90 && p.getBlue() < 90;
            }
        return red;
    }
    // Opens the action menu of row r with a click and drives it with keys.
    bool choose_with_keys(qlong r, const std::function<bool(juce::Component &)> &drive) {
        bool driven = false;
        const juce::Point<float> at = cell(r, "action").getCentre().toFloat();
        harness.wait(1000); // a click, not the second of a double click
        qor::test::with_menu(
            [&] {
                harness.click(at);
                return 0;
            },
            [&](juce::Component &menu) {
                // A drive that chose nothing must not leave the menu waiting.
                if (!drive(menu))
                    juce::PopupMenu::dismissAllActiveMenus();
            },
            &driven);
        settle_windows();
        return driven;
    }
    void double_click(qlong r, const char *column) {
        const juce::Point<float> at = cell(r, column).getCentre().toFloat();
        harness.click(at);
        harness.click(at);
        settle_windows();
    }
    qor::conflicts::Window *w = nullptr;
    DataViewComponent *list = nullptr;
    qlong (*saved_open)(const char *, int16_t) = nullptr;
};

TEST_F(ConflictWindowOnScreen, TheActionMenuChosenWithKeysMakesARowUndecidedAndRedThenDecidedAgain) {
    EXPECT_EQ(red_pixels(1), 0);
    EXPECT_EQ(red_pixels(2), 0) << "both rows start decided";
    ASSERT_TRUE(choose_with_keys(2, [](juce::Component &menu) {
        qor::test::press_menu_keys(menu, {juce::KeyPress::downKey, juce::KeyPress::returnKey});
        return true;
    })) << "a click on the action opens its menu";
    EXPECT_EQ(xpcoll_numunresolvedconflicts(c), 1) << "the first item is \"No Action\"";
    EXPECT_EQ(text(table(w), "action", 2), "Choose...");
    EXPECT_GT(red_pixels(2), 10) << "an undecided row reads red";
    EXPECT_EQ(red_pixels(1), 0);
    ASSERT_TRUE(choose_with_keys(2, [](juce::Component &menu) {
        return qor::test::choose_menu_item(menu, juce::String::fromUTF8("Use (Older) Disk Version \xE2\x86\x92"));
    }));
    EXPECT_EQ(xpcoll_numunresolvedconflicts(c), 0);
    EXPECT_EQ(xpcoll_nummergeactionusedisk(c), 1);
    EXPECT_EQ(red_pixels(2), 0);
}

TEST_F(ConflictWindowOnScreen, DoubleClicksOpenTheDevicesVersionOrTheDisksAndOtherColumnsNothing) {
    double_click(1, "device");
    double_click(1, "disk");
    double_click(1, "name");
    ASSERT_EQ(opened().size(), 2u) << "the name column opens nothing";
    EXPECT_EQ(opened()[0].first, "song.txt");
    EXPECT_EQ(opened()[0].second, xpcoll_getvol(c)) << "the device's copy, from the collective";
    EXPECT_EQ(opened()[1].first, "song.txt");
    EXPECT_EQ(opened()[1].second, folder("Disk")) << "the disk's copy, from its folder";
}

} // namespace
