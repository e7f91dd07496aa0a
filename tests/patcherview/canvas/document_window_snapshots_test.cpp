// The snapshot window in a document's real window, reached as a person
// reaches it: Snapshots Sidebar from the shipped interface opens the
// drawer's "Snapshots" tab on the patcher's own list, whose rows are
// painted with the current-snapshot triangle; clicks by zone restore,
// select and rename in place, Return on "New..." and Delete go to the
// list, a drag reorders, undo is offered only for the list's own edits,
// the owner follows the selection, and Close Sidebar closes the drawer.
#include "support/document_window_harness.h"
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
#include "runtime/application/interface/interface.h"
#include "runtime/startup/startup_internal.h"
#include "windows/menus/jmenu.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/dictionary.h"
#include "qor/eventcontext.h"
#include "qor/jbox.h"
#include "qor/menu.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/path.h"
#include "qor/snapshot.h"
#include "qor/attrprops.h"
#include "qor/sysmem.h"
#include "qor/translation.h"

#include <gtest/gtest.h>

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
    void add(const std::vector<const char *> &names) {
        for (const char *n : names) {
            object *w = snapshotwriter_new(sym(n), sym("test"), "patcher", "", 0);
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
        const juce::Image image = harness.pixels();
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

} // namespace
