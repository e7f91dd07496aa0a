// The snapshot window in a document's real window, reached as a person
// reaches it: Snapshots Sidebar from the shipped interface opens the
// drawer's "Snapshots" tab on the patcher's own list, whose rows are
// painted with the current-snapshot triangle; clicks by zone restore,
// select and rename in place, Return on "New..." and Delete go to the
// list, a drag reorders, undo is offered only for the list's own edits,
// the owner follows the selection, and Close Sidebar closes the drawer.
// Window > Snapshots shows the same list in a window of its own, which
// follows the document window in front; a row's pop-up menu offers
// "Unembed Snapshot" on an embedded row and reveals a file row's file.
#include "support/document_window_harness.h"
#include "support/menu_driver.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"
#include "support/shipped_interface.h"
#include "support/test_paths.h"
#include "support/test_theme.h"
#include "support/window_settle.h"

#include "files/search/path_cache.h"
#include "parameters/snapshots/snapshot_dictionary.h"
#include "parameters/snapshots/snapshot_list_record.h"
#include "parameters/snapshots/snapshot_list_view_component.h"
#include "parameters/snapshots/snapshot_window.h"
#include "parameters/snapshots/snapshot_writer.h"
#include "graphics/lookandfeel/theme_colour.h"
#include "patcher/controller/controller_record.h"
#include "patcherview/view/patcherview_object.h"
#include "platform/processes/url_launcher.h"
#include "runtime/application/interface/interface.h"
#include "runtime/startup/startup_internal.h"
#include "windows/menus/jmenu.h"
#include "windows/menus/jmenu_record.h"
#include "windows/wind/jwind.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/dictionary.h"
#include "qor/eventcontext.h"
#include "qor/jbox.h"
#include "qor/linklist.h"
#include "qor/menu.h"
#include "qor/obex.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/path.h"
#include "qor/snapshot.h"
#include "qor/attrprops.h"
#include "qor/sysmem.h"
#include "qor/translation.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

namespace {

using qor::test::DocumentWindowHarness;

symbol *sym(const char *text) { return gensym(text); }

std::string fixture(const char *name) {
    return std::string(QOR_TESTS_PATCHERVIEW_DIR) + "/fixtures/" + name;
}

// The list's theme colours as numbers of the test's own.
const qor::test::ThemeColour kTheme[] = {
    {"qorwindow_posttext", 20, 20, 20},
    {"toolbar_disabled_inactive", 150, 150, 150},
    {"toolbar_enabled_modified", 230, 120, 0},
    {"refbar_stripe2", 235, 235, 225},
    {"inspector_background", 250, 250, 250},
    {"inspector_selectedrow", 60, 120, 220},
    {"inspector_header_background", 200, 200, 200},
    {"inspector_headerline", 100, 100, 100},
    {"inspector_texteditor_background", 255, 255, 255},
    {"inspector_selection", 100, 150, 250},
};

class DocumentWindowSnapshots : public ::testing::Test {
protected:
    void SetUp() override {
        if (harness.no_display())
            GTEST_SKIP() << harness.failure();
        ASSERT_TRUE(harness.ready()) << harness.failure();
        qor::test::install_theme(kTheme);
        // The program's icons on the search path, as its installation has them.
        ASSERT_EQ(path_frompathname((std::string(QOR_RESOURCES_DIR) + "/interfaces/icons").c_str(), &icons, nullptr), 0);
        if (!path_getcache())
            path_buildcache();
        ASSERT_EQ(pathcache_fast_addfolder(path_getcache(), icons), 0);
        ASSERT_NE(qor::application_object_init(), nullptr);
        ASSERT_EQ(qor::test::load_shipped_interface(), QERR_NONE);
        jmenu_startup();
        snapshotwindow_initclass();
        ASSERT_TRUE(harness.open(fixture("export_boxes.qorpat"))) << harness.failure();
        patcher = static_cast<object *>(object_attr_getobj(harness.view(), sym("patcher")));
        ASSERT_NE(patcher, nullptr);
        list = qor::snapshotlist_of(patcher);
        ASSERT_NE(list, nullptr);
    }

    void TearDown() override {
        if (icons)
            pathcache_fast_removefolder(path_getcache(), icons);
    }

    static t_jcommand *command(const char *name) {
        return reinterpret_cast<t_jcommand *>(jcommand_lookup(sym(name)));
    }
    void choose(const char *name) {
        t_jcommand *c = command(name);
        ASSERT_NE(c, nullptr) << name;
        ASSERT_EQ(interface_process(c->c_id, harness.window_object()), 0) << name;
    }

    // Snapshots of the patcher named by the words, read into its list as
    // a document would bring them.
    void add(const std::vector<const char *> &names, qlong embed = 0) {
        for (const char *n : names) {
            object *w = snapshotwriter_new(sym(n), sym("test"), "patcher", "", embed);
            ASSERT_NE(w, nullptr);
            dictionary *payload = dictionary_new();
            dictionary_appendlong(payload, sym("value"), 1);
            snapshotwriter_addpayload(w, payload);
            object_free(payload);
            dictionary *d = nullptr;
            ASSERT_EQ(snapshotwriter_buildtodictionary(w, &d), QERR_NONE);
            object_free(w);
            EXPECT_GE(qor::snapshotlist_read(list, d, -1, nullptr), 0) << n;
            object_free(d);
        }
        qor::snapshotlist_announce(list);
    }
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (qlong i = 0, n = qor::snapshotlist_count(list); i < n; i++)
            out.push_back(snapshot_getname(qor::snapshotlist_snapshot(list, i))->name);
        return out;
    }

    // The snapshot window the drawer shows, once opened from the menu.
    t_snapshotwindow *open_sidebar() {
        choose("showsnapshots");
        patcherview *root = reinterpret_cast<patcherview *>(harness.view());
        object *shown = root->v_drawercontroller
                            ? static_cast<object *>(object_attr_getobj(root->v_drawercontroller, sym("activeview")))
                            : nullptr;
        object *owner = shown ? static_cast<object *>(object_attr_getobj(shown, sym("owner"))) : nullptr;
        if (!owner || object_classname(owner) != sym("snapshotwindow"))
            return nullptr;
        auto *w = reinterpret_cast<t_snapshotwindow *>(owner);
        // The window widens to hold the drawer.
        if (qor::SnapshotListViewComponent *c = component(w)) {
            juce::Component *top = c->getTopLevelComponent();
            qor::test::pump_until(
                [&] { return top->getScreenBounds().contains(c->getListBox().getScreenBounds()); }, 5000);
        }
        return w;
    }
    qor::SnapshotListViewComponent *component(t_snapshotwindow *w) {
        return w && w->listview ? w->listview->component : nullptr;
    }
    // A point of a row of the list (0: the first snapshot), in the
    // window's peer pixels.
    juce::Point<float> row_point(t_snapshotwindow *w, int row, int x) {
        qor::SnapshotListViewComponent *c = component(w);
        juce::ListBox &box = c->getListBox();
        const juce::Rectangle<int> r = box.getRowPosition(row + 1, true);
        juce::Component *top = c->getTopLevelComponent();
        const juce::Point<int> at = top->getLocalPoint(&box, juce::Point<int>(x, r.getCentreY()));
        return at.toFloat();
    }

    // Pixels of the current-snapshot triangle of a row in the colour.
    int triangle_pixels(const juce::Image &image, t_snapshotwindow *w, int row, juce::Colour colour) {
        // The triangle: a tenth of the row height wide, centred at x 30.
        const juce::Point<float> centre = row_point(w, row, 30);
        int n = 0;
        for (int dy = -4; dy <= 4; dy++)
            for (int dx = -4; dx <= 4; dx++) {
                const juce::Colour c = image.getPixelAt(int(centre.x) + dx, int(centre.y) + dy);
                if (std::abs(c.getRed() - colour.getRed()) < 20 && std::abs(c.getGreen() - colour.getGreen()) < 20 &&
                    std::abs(c.getBlue() - colour.getBlue()) < 20)
                    n++;
            }
        return n;
    }

    DocumentWindowHarness harness;
    int16_t icons = 0;
    object *patcher = nullptr;
    qor::SnapshotList *list = nullptr;
};

TEST_F(DocumentWindowSnapshots, TheMenuOpensTheSnapshotsTabOnThePatchersList) {
    add({"verse", "chorus"});
    list->current = 1;
    list->valid = 1;
    t_snapshotwindow *w = open_sidebar();
    ASSERT_NE(w, nullptr) << "Snapshots Sidebar shows the snapshot window in the drawer";
    EXPECT_EQ(object_attr_getlong(harness.view(), sym("patcherdraweropen")), 1);
    patcherview *root = reinterpret_cast<patcherview *>(harness.view());
    EXPECT_EQ(object_attr_getsym(root->v_drawercontroller, sym("activeviewname")), gensym_tr("Snapshots"));
    EXPECT_EQ(w->owner, patcher);
    EXPECT_STREQ(object_attr_getsym(w->patcher, sym("title"))->name, "patcher snapshots");
    ASSERT_NE(component(w), nullptr);
    EXPECT_EQ(component(w)->getListBox().getNumRows(), 4) << "the header, two snapshots and New...";

    // The current row shows the triangle in the text colour; a stale one
    // the modified colour.
    ASSERT_TRUE(harness.paint_now());
    auto triangle_pixels = [&](int row, juce::Colour colour) {
        return this->triangle_pixels(harness.pixels(), w, row, colour);
    };
    const juce::Colour text = qor::test::theme_colour_in(kTheme, "qorwindow_posttext");
    const juce::Colour stale = qor::test::theme_colour_in(kTheme, "toolbar_enabled_modified");
    const juce::Colour other = qor::test::theme_colour_in(kTheme, "toolbar_disabled_inactive");
    EXPECT_GT(triangle_pixels(0, other), 10) << "another row's triangle is dimmed";
    EXPECT_GT(triangle_pixels(1, text), 10) << "the current snapshot's triangle";
    list->valid = 0;
    qor::snapshotlistview_refresh(w->listview);
    ASSERT_TRUE(harness.paint_now());
    EXPECT_GT(triangle_pixels(1, stale), 10) << "a stale current snapshot";
    EXPECT_LT(triangle_pixels(0, stale), 3) << "not the other row";
    EXPECT_LT(triangle_pixels(1, text), 3) << "the stale one is no longer the text colour";
}

// The toolbar's autosave box reads and writes the list's own byte, which
// the document saves as "autosave".
TEST_F(DocumentWindowSnapshots, TheAutosaveBoxReadsAndWritesTheList) {
    t_snapshotwindow *w = open_sidebar();
    ASSERT_NE(w, nullptr);
    auto shown = [&] { return qlong(reinterpret_cast<intptr_t>(object_method(&w->ob, sym("getautosavesnapshotstate")))); };
    EXPECT_EQ(shown(), list->autosave);
    for (const qlong on : {0, 1, 0}) {
        object_method(&w->ob, sym("setautosavesnapshotstate"), reinterpret_cast<void *>(on));
        EXPECT_EQ(list->autosave, on);
        EXPECT_EQ(object_attr_getlong(patcher, sym("autosave")), on);
        EXPECT_EQ(shown(), on);
    }
}

// The owner follows the view's selection: one box that cannot snapshot
// means no owner; nothing selected, the patcher, while the flag is set.
TEST_F(DocumentWindowSnapshots, TheOwnerFollowsTheSelection) {
    t_snapshotwindow *w = open_sidebar();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->owner, patcher);
    object *box = jpatcher_get_firstobject(patcher);
    ASSERT_NE(box, nullptr);
    atom a;
    atom_setobj(&a, box);
    ASSERT_EQ(object_attr_setvalueof(harness.view(), sym("selectedboxes"), 1, &a), QERR_NONE);
    EXPECT_EQ(w->owner, nullptr) << "a box whose object cannot snapshot";
    EXPECT_STREQ(object_attr_getsym(w->patcher, sym("title"))->name, "snapshots");
    EXPECT_EQ(component(w)->getListBox().getNumRows(), 1) << "the header alone";
    EXPECT_EQ(object_commandenabled(&w->ob, sym("snapshotwindowaddsnapshot")), 0);
    ASSERT_EQ(object_attr_setvalueof(harness.view(), sym("selectedboxes"), 0, nullptr), QERR_NONE);
    EXPECT_EQ(w->owner, patcher);
    object_handlecommand(&w->ob, sym("sidebarpatchersnapshots"), nullptr, nullptr, nullptr);
    EXPECT_EQ(w->owner, nullptr) << "the patcher-snapshots flag off";
    object_handlecommand(&w->ob, sym("sidebarpatchersnapshots"), nullptr, nullptr, nullptr);
    EXPECT_EQ(w->owner, patcher);
}

TEST_F(DocumentWindowSnapshots, ClicksKeysAndDragsReachTheList) {
    add({"a", "b", "c"});
    t_snapshotwindow *w = open_sidebar();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(harness.paint_now());
    qor::SnapshotListBox &box = component(w)->getListBox();

    // Beyond the icons a click selects; on the triangle it restores.
    harness.click(row_point(w, 1, 100));
    EXPECT_EQ(box.getSelectedSnapshot(), 1);
    EXPECT_EQ(w->listview->lastselectedrow, 1);
    list->current = -1;
    harness.click(row_point(w, 1, 20));
    EXPECT_EQ(list->current, 1) << "restored through the window";

    // New... asks to add (a patcher without parameters takes nothing)
    // and never stays selected: the current snapshot is.
    harness.click(row_point(w, 3, 100));
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(box.getSelectedSnapshot(), 1) << "the current snapshot, not New...";

    // Return on a snapshot row restores it.
    harness.click(row_point(w, 0, 100));
    list->current = -1;
    EXPECT_TRUE(harness.key(juce::KeyPress(juce::KeyPress::returnKey)));
    EXPECT_EQ(list->current, 0);

    // A drag of the first row below the third lands it at index 2.
    harness.press(row_point(w, 0, 100));
    harness.drag(row_point(w, 1, 100));
    harness.drag(row_point(w, 2, 100));
    harness.drag(juce::Point<float>(row_point(w, 2, 100).x, row_point(w, 2, 100).y + 10));
    harness.release(juce::Point<float>(row_point(w, 2, 100).x, row_point(w, 2, 100).y + 10));
    EXPECT_EQ(names(), (std::vector<std::string>{"b", "c", "a"}));
    EXPECT_EQ(w->listview->draggedrow, -1);
    EXPECT_EQ(w->listview->insertionindex, -1);
    object *controller = jpatcher_get_controller(patcher);
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(jpatchercontroller_topundocategory(controller), sym("snapshotlist")) << "the move is undoable";
    EXPECT_EQ(object_commandenabled(&w->ob, sym("undo")), 1);
    object_handlecommand(&w->ob, sym("undo"), nullptr, nullptr, nullptr);
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "b", "c"}));

    // Delete on a selected row deletes it, inside the edit context.
    harness.click(row_point(w, 1, 100));
    EXPECT_TRUE(harness.key(juce::KeyPress(juce::KeyPress::deleteKey)));
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "c"}));

    // A double click opens the name editor; what is typed renames.
    harness.click(row_point(w, 0, 100));
    object_handlecommand(&w->ob, sym("snapshotwindoweditsnapshot"), nullptr, nullptr, nullptr);
    qor::SnapshotLabel *editor = component(w)->getModel().editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->getX(), 54);
    ASSERT_NE(editor->getCurrentTextEditor(), nullptr);
    editor->getCurrentTextEditor()->setText("intro", juce::sendNotification);
    EXPECT_TRUE(harness.key(juce::KeyPress(juce::KeyPress::returnKey)));
    EXPECT_TRUE(qor::test::pump_until([&] { return w->listview->rowtoedit == -1; }, 5000));
    EXPECT_EQ(names(), (std::vector<std::string>{"intro", "c"}));
    EXPECT_EQ(w->listview->rowtoedit, -1);

    // The sidebar toolbar's close button.
    object_handlecommand(&w->ob, sym("closesidebar"), nullptr, nullptr, nullptr);
    EXPECT_EQ(object_attr_getlong(harness.view(), sym("patcherdraweropen")), 0);
}

// The commands of a menu of the shipped interface, in order.
std::vector<std::string> menu_commands(const char *id) {
    std::vector<std::string> out;
    auto *menu = reinterpret_cast<t_jmenu *>(jmenu_lookup(sym(id)));
    for (qlong i = 0; menu && i < linklist_getsize(menu->m_items); i++)
        if (auto *item = static_cast<t_jmenuitem *>(linklist_getindex(menu->m_items, i));
            item && item->i_command && item->i_command->c_name)
            out.push_back(item->i_command->c_name->name);
    return out;
}

// A component of the window, the first the test accepts, depth first.
template <class T> T *find_in(juce::Component &top, const std::function<bool(T &)> &accept) {
    for (juce::Component *child : top.getChildren()) {
        if (auto *c = dynamic_cast<T *>(child); c && accept(*c))
            return c;
        if (T *deeper = find_in<T>(*child, accept))
            return deeper;
    }
    return nullptr;
}

// Window > Snapshots shows the front document's list in a window of its
// own, which keeps following the document window in front; its rows and
// its toolbar's autosave box are used with the pointer.
TEST_F(DocumentWindowSnapshots, WindowSnapshotsShowsTheListInAWindowOfItsOwnThatFollowsTheFrontDocument) {
    const std::vector<std::string> items = menu_commands("windowmenu");
    EXPECT_NE(std::find(items.begin(), items.end(), "showsnapshotwindow"), items.end()) << "in the Window menu";
    ASSERT_NE(command("showsnapshotwindow"), nullptr);
    EXPECT_STREQ(command("showsnapshotwindow")->c_label->name, "Snapshots");
    add({"verse", "chorus", "bridge"});
    list->current = 1;
    list->valid = 1;
    object_attr_setobj(gensym("qor")->thing, sym("activewindow"), harness.window_object());
    EXPECT_EQ(jcommand_getenable(command("showsnapshotwindow"), harness.view()), 1);
    choose("showsnapshotwindow");
    t_snapshotwindow *w = qor::snapshotwindow_ownwindow();
    ASSERT_NE(w, nullptr) << "Window > Snapshots made the window";
    EXPECT_EQ(w->host, nullptr);
    EXPECT_EQ(object_attr_getlong(harness.view(), sym("patcherdraweropen")), 0) << "not the sidebar";
    EXPECT_EQ(w->owner, patcher);
    EXPECT_STREQ(object_attr_getsym(w->patcher, sym("title"))->name, "patcher snapshots");
    ASSERT_NE(component(w), nullptr);
    juce::Component *top = component(w)->getTopLevelComponent();
    EXPECT_EQ(top->getName(), "patcher snapshots") << "a window of its own";
    EXPECT_EQ(component(w)->getListBox().getNumRows(), 5) << "the header, three snapshots and New...";

    // What it shows: the current snapshot's triangle in the text colour.
    const juce::Image shown = harness.pixels_of(*top);
    ASSERT_TRUE(shown.isValid());
    EXPECT_GT(triangle_pixels(shown, w, 1, qor::test::theme_colour_in(kTheme, "qorwindow_posttext")), 10);
    EXPECT_GT(triangle_pixels(shown, w, 0, qor::test::theme_colour_in(kTheme, "toolbar_disabled_inactive")), 10);

    // The rows, through the window's own peer: a click selects, one on the
    // triangle restores, Delete deletes.
    harness.aim(top);
    harness.click(row_point(w, 2, 100));
    EXPECT_EQ(component(w)->getListBox().getSelectedSnapshot(), 2);
    list->current = -1;
    harness.click(row_point(w, 2, 20));
    EXPECT_EQ(list->current, 2) << "restored from the window";
    EXPECT_TRUE(harness.key(juce::KeyPress(juce::KeyPress::deleteKey)));
    EXPECT_EQ(names(), (std::vector<std::string>{"verse", "chorus"}));
    object *controller = jpatcher_get_controller(patcher);
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(jpatchercontroller_topundocategory(controller), sym("snapshotlist"));

    // The toolbar's autosave box writes the list's switch as one step the
    // window's Undo takes back.
    auto *box = find_in<juce::ToggleButton>(*top, [](juce::ToggleButton &b) {
        return b.getButtonText() == "Autosave Snapshot" && b.isShowing();
    });
    ASSERT_NE(box, nullptr) << "the autosave box is shown";
    const qlong before = list->autosave;
    EXPECT_EQ(box->getToggleState(), before != 0);
    harness.click(top->getLocalPoint(box, box->getLocalBounds().getCentre()).toFloat());
    EXPECT_EQ(list->autosave, 1 - before);
    EXPECT_EQ(box->getToggleState(), list->autosave != 0);
    EXPECT_EQ(jpatchercontroller_topundocategory(controller), sym("snapshotlist"));
    EXPECT_EQ(object_commandenabled(&w->ob, sym("undo")), 1);
    object_handlecommand(&w->ob, sym("undo"), nullptr, nullptr, nullptr);
    EXPECT_EQ(list->autosave, before) << "undone";
    EXPECT_EQ(box->getToggleState(), before != 0) << "and shown";
    harness.aim(nullptr);

    // Another document in front: the window shows its patcher's list, and
    // the first one's again once that is in front.
    const qlong windows = jwind_getcount();
    qor::process_command_line({fixture("grid_editing.qorpat")});
    ASSERT_EQ(jwind_getcount(), windows + 1);
    object *other_window = jwind_getat(windows);
    object *other = jwind_getpatcher(other_window);
    ASSERT_NE(other, nullptr);
    object_attr_setobj(gensym("qor")->thing, sym("activewindow"), other_window);
    EXPECT_EQ(w->owner, other) << "follows the front document";
    EXPECT_EQ(component(w)->getListBox().getNumRows(), 2) << "its list: the header and New...";
    object_attr_setobj(gensym("qor")->thing, sym("activewindow"), harness.window_object());
    EXPECT_EQ(w->owner, patcher);
    EXPECT_EQ(component(w)->getListBox().getNumRows(), 4);

    // The snapshot window itself in front keeps what it shows, and so does
    // the other document going.
    object *own = nullptr;
    for (qlong i = 0; i < jwind_getcount(); i++)
        if (reinterpret_cast<t_jwind *>(jwind_getat(i))->w_assoc == w->patcherview)
            own = jwind_getat(i);
    ASSERT_NE(own, nullptr);
    object_attr_setobj(gensym("qor")->thing, sym("activewindow"), own);
    EXPECT_EQ(w->owner, patcher);
    object_free(other);
    EXPECT_EQ(w->owner, patcher);
    // A document shown when it goes leaves the window with no owner and
    // the title that says so, until another comes to the front.
    const qlong more = jwind_getcount();
    qor::process_command_line({fixture("grid_editing.qorpat")});
    ASSERT_EQ(jwind_getcount(), more + 1);
    object_attr_setobj(gensym("qor")->thing, sym("activewindow"), jwind_getat(more));
    ASSERT_EQ(w->owner, jwind_getpatcher(jwind_getat(more)));
    object_free(jwind_getpatcher(jwind_getat(more)));
    EXPECT_EQ(w->owner, nullptr);
    EXPECT_STREQ(object_attr_getsym(w->patcher, sym("title"))->name, "snapshots");
    EXPECT_EQ(component(w)->getListBox().getNumRows(), 1) << "the header alone";
    object_attr_setobj(gensym("qor")->thing, sym("activewindow"), harness.window_object());
    EXPECT_EQ(w->owner, patcher);

    // The menu again brings back the same window.
    choose("showsnapshotwindow");
    EXPECT_EQ(qor::snapshotwindow_ownwindow(), w);
    object_free(w->patcher);
    EXPECT_EQ(qor::snapshotwindow_ownwindow(), nullptr) << "closed with its patcher";
}

// A row's pop-up menu, opened with the right button: an embedded row
// offers "Unembed Snapshot", a file row "Embed Snapshot", and "Show in
// Finder" reveals the file of a file row (its folder, with no file
// manager on a bus) and nothing for an embedded one.
TEST_F(DocumentWindowSnapshots, ARowsPopUpMenuUnembedsAndRevealsItsFile) {
    qor::test::TempFolder temp{"qor_snapshot_menu"};
    int16_t folder = 0;
    ASSERT_EQ(path_frompathname(temp.dir.c_str(), &folder, nullptr), 0);
    char program[PATH_CHARS_MAX] = "";
    ASSERT_EQ(path_topotentialname(folder, "", program, 0), 0);
    add({"inside"}, 1);
    object *writer = snapshotwriter_new(sym("outside"), sym("test"), "patcher", "", 0);
    ASSERT_NE(writer, nullptr);
    dictionary *payload = dictionary_new();
    dictionary_appendlong(payload, sym("value"), 2);
    snapshotwriter_addpayload(writer, payload);
    object_free(payload);
    snapshotwriter_addfileref(writer, sym("outside.qorsnap"), sym(program), -1);
    ASSERT_EQ(snapshotwriter_writefilesnapshot(writer), QERR_NONE);
    dictionary *d = nullptr;
    ASSERT_EQ(snapshotwriter_buildtodictionary(writer, &d), QERR_NONE);
    object_free(writer);
    ASSERT_GE(qor::snapshotlist_read(list, d, -1, nullptr), 0);
    object_free(d);
    qor::snapshotlist_announce(list);
    ASSERT_TRUE(std::filesystem::exists(temp.full("outside.qorsnap")));
    t_snapshotwindow *w = open_sidebar();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(harness.paint_now());

    // The embed item reaches the owner with the row and the opposite flag.
    static std::vector<std::pair<qlong, qlong>> embeds;
    embeds.clear();
    object_addmethod(patcher, reinterpret_cast<method>(+[](object *, qlong row, qlong flag) -> void * {
                         embeds.emplace_back(row, flag);
                         return nullptr;
                     }),
                     "setembedsnapshot", ATOM_CANT, 0);
    // Reveals are caught where the desktop's opener would start.
    static std::vector<std::vector<std::string>> launched;
    launched.clear();
    const qor::platform::LaunchRunnerSlot saved = qor::platform::launcher_setrunner(
        {[](void *, const std::vector<std::string> &argv) {
             launched.push_back(argv);
             return 0;
         },
         nullptr});
    ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "");
    std::filesystem::create_directory(temp.full("bin"));
    temp.put("bin/xdg-open", "");
    ScopedEnv path("PATH", temp.full("bin"));
    chmod(temp.full("bin/xdg-open").c_str(), 0755);

    const juce::ModifierKeys right(juce::ModifierKeys::rightButtonModifier);
    // The menu's items for a row, and the one chosen by its text.
    auto choose_in_menu = [&](int row, const juce::String &item, juce::StringArray *seen) {
        qor::test::with_menu(
            [&] {
                harness.press(row_point(w, row, 100), right);
                harness.release(row_point(w, row, 100), right);
                return 0;
            },
            [&](juce::Component &menu) {
                if (seen)
                    for (juce::Component *child : menu.getChildren())
                        if (auto *handler = child->getAccessibilityHandler())
                            seen->add(handler->getTitle());
                EXPECT_TRUE(qor::test::choose_menu_item(menu, item)) << item;
            });
    };
    juce::StringArray embedded, filed;
    choose_in_menu(0, "Unembed Snapshot", &embedded);
    EXPECT_TRUE(embedded.contains("Unembed Snapshot"));
    EXPECT_FALSE(embedded.contains("Embed Snapshot"));
    EXPECT_EQ(embeds, (std::vector<std::pair<qlong, qlong>>{{0, 0}})) << "row 0 unembedded";
    choose_in_menu(1, "Embed Snapshot", &filed);
    EXPECT_TRUE(filed.contains("Embed Snapshot"));
    EXPECT_TRUE(filed.contains("Show in Finder"));
    EXPECT_EQ(embeds.size(), 2u);
    if (embeds.size() == 2u)
        EXPECT_EQ(embeds[1], (std::pair<qlong, qlong>{1, 1})) << "row 1 embedded";

    choose_in_menu(0, "Show in Finder", nullptr);
    EXPECT_TRUE(launched.empty()) << "an embedded snapshot has no file to show";
    choose_in_menu(1, "Show in Finder", nullptr);
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0].back(), temp.dir) << "the folder that holds the snapshot's file";
    qor::platform::launcher_setrunner(saved);
}

} // namespace
