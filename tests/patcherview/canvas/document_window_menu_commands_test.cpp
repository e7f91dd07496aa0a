// The shipped interface file's commands chosen in a document's real
// window as the menu bar chooses them (by item id, for the window in
// front, through the application's command processing): Select All
// selects every box, the zoom steps change what the window shows,
// Presentation switches the view and its check mark follows, Save writes
// a titled document's file in one step (a failed write leaves the old
// file whole), a new document saves under the name the save panel is
// given, and Close closes its window. The arranging commands hand the
// selection to the editing controller as undoable steps; Find opens the
// window's find bar and Inspector its drawer's inspector tab.
#include "support/document_window_harness.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"
#include "support/shipped_interface.h"
#include "support/test_paths.h"
#include "support/test_theme.h"

#include "boxes/groups/jboxgroup.h"
#include "dataview/inspector/jinspector.h"
#include "patcher/controller/controller_record.h"
#include "patcherview/view/patcherview_object.h"
#include "platform/files/file_calls.h"
#include "platform/files/scoped_file_calls.h"
#include "runtime/application/interface/interface.h"
#include "runtime/startup/startup_internal.h"
#include "windows/dialogs/dialog_modal.h"
#include "windows/dialogs/file_panel_component.h"
#include "windows/menus/jmenu.h"
#include "windows/wind/jwind.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/dictionary.h"
#include "qor/dictionaryfile.h"
#include "qor/jbox.h"
#include "qor/menu.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/patcherview.h"
#include "qor/path.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

namespace {

using qor::test::DocumentWindowHarness;
using qor::test::near_rgb;
using qor::test::PostCapture;
using qor::test::TempFolder;

symbol *sym(const char *text) { return gensym(text); }

std::string fixture(const char *name) {
    return std::string(QOR_TESTS_PATCHERVIEW_DIR) + "/fixtures/" + name;
}

// The document: the editing background (0.8, 0.6, 0.4), a box at
// (60, 40) of 80 x 22 filled with (0.25, 0.3, 0.35) and one at (200, 120)
// of 100 x 22 filled with (0.9, 0.15, 0.1); neither is in presentation.
const juce::Colour kCanvas = juce::Colour::fromFloatRGBA(0.8f, 0.6f, 0.4f, 1.0f);
const juce::Colour kFirst = juce::Colour::fromFloatRGBA(0.25f, 0.3f, 0.35f, 1.0f);

// Answers the save panel in the user's place: the chosen file, or a
// cancel for an empty name.
struct SavePanelAnswer {
    std::string chosen;
    int asked = 0;
    qor::DialogResponderSlot previous;
    SavePanelAnswer() { previous = qor::dialog_setresponder(&respond, this); }
    ~SavePanelAnswer() { qor::dialog_setresponder(previous.responder, previous.context); }
    static int respond(void *self, const char *kind, juce::Component &content) {
        auto *me = static_cast<SavePanelAnswer *>(self);
        auto *panel = dynamic_cast<qor::FilePanelComponent *>(&content);
        if (!panel || std::string(kind) != "save")
            return 0;
        me->asked++;
        if (me->chosen.empty())
            return 0;
        panel->choose({juce::File(me->chosen)});
        return 1;
    }
};

int refuse_rename(const char *, const char *) {
    errno = EACCES;
    return -1;
}

class DocumentWindowMenuCommands : public ::testing::Test {
protected:
    void SetUp() override {
        if (harness.no_display())
            GTEST_SKIP() << harness.failure();
        ASSERT_TRUE(harness.ready()) << harness.failure();
        // The application object follows the front window, for which a
        // menu command is carried out.
        ASSERT_NE(qor::application_object_init(), nullptr);
        ASSERT_EQ(qor::test::load_shipped_interface(), QERR_NONE);
        jmenu_startup(); // as the event pump's first pass does
    }

    void open(const std::string &document) {
        ASSERT_TRUE(harness.open(document)) << harness.failure();
        view = reinterpret_cast<patcherview *>(harness.view());
    }

    static t_jcommand *command(const char *name) {
        return reinterpret_cast<t_jcommand *>(jcommand_lookup(sym(name)));
    }
    // The front window's owner answers whether the item may be chosen.
    static qlong enabled(const char *name, object *window) {
        auto *owner = static_cast<object *>(object_method(window, sym("getassoc")));
        return jcommand_getenable(command(name), owner);
    }
    // Chosen from its menu for the window, as the menu bar does.
    static void choose(const char *name, object *window) {
        t_jcommand *c = command(name);
        ASSERT_NE(c, nullptr) << name;
        ASSERT_EQ(interface_process(c->c_id, window), 0) << name;
    }
    void choose(const char *name) { choose(name, harness.window_object()); }

    juce::Colour shown(juce::Point<float> at) {
        if (!harness.paint_now())
            return {};
        const juce::Image image = harness.pixels();
        const juce::Point<int> p = at.roundToInt();
        return image.isValid() ? image.getPixelAt(p.x, p.y) : juce::Colour();
    }
    qlong selected() {
        qlong count = 0;
        atom *boxes = nullptr;
        object_attr_getvalueof(harness.view(), sym("selectedboxes"), &count, &boxes);
        if (boxes)
            sysmem_freeptr(boxes);
        return count;
    }
    // The boxes of a saved document as the program's own reader reads
    // them; -1 when it is no document.
    static qlong boxes_saved(const TempFolder &folder, const char *name) {
        int16_t path = 0;
        dictionary *saved = nullptr;
        object *patcher = nullptr;
        if (path_frompathname(folder.dir.c_str(), &path, nullptr) != 0 ||
            dictionary_read(name, path, &saved) != QERR_NONE || !saved)
            return -1;
        qlong count = -1;
        atom *boxes = nullptr;
        if (dictionary_getdictionary(saved, sym("patcher"), &patcher) == QERR_NONE && patcher &&
            dictionary_getatoms(reinterpret_cast<dictionary *>(patcher), sym("boxes"), &count,
                                &boxes) != QERR_NONE)
            count = 0;
        object_free(saved);
        return count;
    }
    object *box(const char *id) {
        for (object *b = jpatcher_get_firstobject(harness.patcher()); b; b = jbox_get_nextobject(b))
            if (symbol *name = jbox_get_id(b); name && std::string(name->name) == id)
                return b;
        return nullptr;
    }
    static qrect rect_of(object *b) {
        qrect r{};
        jbox_get_patching_rect(b, &r);
        return r;
    }
    static qlong boxes_in(object *patcher) {
        qlong n = 0;
        for (object *b = jpatcher_get_firstobject(patcher); b; b = jbox_get_nextobject(b))
            n++;
        return n;
    }

    DocumentWindowHarness harness;
    patcherview *view = nullptr;
};

TEST_F(DocumentWindowMenuCommands, SelectAllSelectsEveryBoxOfAnUnlockedView) {
    open(fixture("export_boxes.qorpat"));
    ASSERT_EQ(selected(), 0);
    EXPECT_EQ(enabled("selectall", harness.window_object()), 1);
    choose("selectall");
    EXPECT_EQ(selected(), 2);
    EXPECT_EQ(enabled("dup", harness.window_object()), 1) << "what the selection offers follows";

    object_attr_setlong(harness.view(), sym("locked"), 1);
    EXPECT_EQ(enabled("selectall", harness.window_object()), 0) << "a locked view selects nothing";
}

// A box 80 units wide is 100 pixels wide at 125 %: 85 pixels right of its
// left edge is the box at 125 % and the canvas at 100 %.
TEST_F(DocumentWindowMenuCommands, TheZoomStepsChangeWhatTheWindowShows) {
    open(fixture("export_boxes.qorpat"));
    auto past_the_box = [&] { return harness.window_point(60, 51) + juce::Point<float>(85, 0); };
    EXPECT_TRUE(near_rgb(shown(past_the_box()), kCanvas, 3)) << shown(past_the_box()).toString();
    EXPECT_EQ(enabled("zoomnormal", harness.window_object()), 0) << "already at its actual size";

    const struct {
        const char *command;
        double factor;
    } steps[] = {{"zoomin", 1.25}, {"zoomin", 1.5}, {"zoomout", 1.25}, {"zoomnormal", 1.0},
                 {"zoomout", 0.75}, {"zoomout", 0.5}, {"zoomout", 0.25}, {"zoomnormal", 1.0}};
    for (const auto &s : steps) {
        choose(s.command);
        EXPECT_DOUBLE_EQ(patcherview_get_zoomfactor(harness.view()), s.factor) << s.command;
    }
    choose("zoomin");
    EXPECT_TRUE(near_rgb(shown(past_the_box()), kFirst, 3)) << shown(past_the_box()).toString();

    // At the ends of the steps the way on is closed.
    patcherview_set_zoomfactor(harness.view(), 4.0);
    EXPECT_EQ(enabled("zoomin", harness.window_object()), 0);
    EXPECT_EQ(enabled("zoomout", harness.window_object()), 1);
    patcherview_set_zoomfactor(harness.view(), 0.25);
    EXPECT_EQ(enabled("zoomout", harness.window_object()), 0);
    EXPECT_EQ(enabled("zoomin", harness.window_object()), 1);
}

// Neither box is in presentation: in presentation the first is not drawn.
TEST_F(DocumentWindowMenuCommands, PresentationSwitchesTheViewAndItsCheckMarkFollows) {
    open(fixture("export_boxes.qorpat"));
    const juce::Point<float> inside = harness.window_point(136, 51);
    ASSERT_TRUE(near_rgb(shown(inside), kFirst, 3));
    for (int round = 1; round <= 2; round++) {
        const bool on = round == 1;
        choose("presentationmode");
        EXPECT_EQ(view->v_presentation, on ? 1 : 0) << round;
        EXPECT_EQ(enabled("presentationmode", harness.window_object()), 1);
        EXPECT_EQ(command("presentationmode")->c_state, on ? 1 : 0) << "the check mark";
        EXPECT_EQ(near_rgb(shown(inside), kFirst, 3), !on) << shown(inside).toString();
    }
}

TEST_F(DocumentWindowMenuCommands, SaveWritesATitledDocumentInOneStep) {
    TempFolder folder("qor_menu_save");
    std::filesystem::copy_file(fixture("export_boxes.qorpat"), folder.full("boxes.qorpat"));
    open(folder.full("boxes.qorpat"));
    const std::string before = folder.text("boxes.qorpat");
    choose("selectall");
    choose("dup");
    ASSERT_EQ(boxes_in(harness.patcher()), 4);
    ASSERT_EQ(object_attr_getlong(harness.patcher(), sym("dirty")), 1);

    // A write that cannot be put in place: the old file stays whole, the
    // document stays unsaved, and the save panel offers another name,
    // which the user declines.
    SavePanelAnswer panel;
    {
        PostCapture posts;
        qor::FileCalls calls = qor::system_file_calls();
        calls.rename = refuse_rename;
        qor::ScopedFileCalls failing(calls);
        choose("windsave");
        EXPECT_TRUE(posts.contains("boxes.qorpat")) << "the failure is told";
    }
    EXPECT_EQ(folder.text("boxes.qorpat"), before);
    EXPECT_EQ(panel.asked, 1);
    EXPECT_EQ(object_attr_getlong(harness.patcher(), sym("dirty")), 1);
    EXPECT_EQ(qor::test::folder_tree(folder.dir), (std::set<std::string>{"boxes.qorpat"}))
        << "nothing half-written is left beside it";

    choose("windsave");
    EXPECT_EQ(panel.asked, 1) << "a titled document is saved without a question";
    EXPECT_EQ(object_attr_getlong(harness.patcher(), sym("dirty")), 0);
    EXPECT_EQ(boxes_saved(folder, "boxes.qorpat"), 4) << "the duplicates are in the file";
}

// File > New, Save (which asks for a name), then Close: the window goes.
TEST_F(DocumentWindowMenuCommands, ANewDocumentSavesUnderTheNameGivenAndCloses) {
    open(fixture("export_boxes.qorpat"));
    const qlong windows = jwind_getcount();
    choose("newpatcher");
    ASSERT_EQ(jwind_getcount(), windows + 1);
    object *fresh = jwind_getat(windows);
    ASSERT_NE(fresh, nullptr);
    object *patcher = jwind_getpatcher(fresh);
    ASSERT_NE(patcher, nullptr);
    EXPECT_EQ(enabled("windsave", fresh), 1);
    EXPECT_EQ(enabled("close", fresh), -1) << "the window itself has no say: it is offered";

    TempFolder folder("qor_menu_new");
    SavePanelAnswer panel;
    panel.chosen = folder.full("fresh.qorpat");
    choose("windsave", fresh);
    EXPECT_EQ(panel.asked, 1) << "an untitled document asks for a name";
    EXPECT_EQ(boxes_saved(folder, "fresh.qorpat"), 0) << "an empty document, read back";
    EXPECT_STREQ(jpatcher_get_name(patcher)->name, "fresh") << "named after its file";
    EXPECT_EQ(object_attr_getlong(patcher, sym("dirty")), 0);

    const qlong views = patcherview_instancecount();
    choose("close", fresh);
    EXPECT_EQ(jwind_getcount(), windows) << "its window is gone";
    EXPECT_EQ(patcherview_instancecount(), views - 1) << "and its view with its patcher";
    EXPECT_EQ(panel.asked, 1) << "a saved document closes without a question";
}

// Both boxes selected, each command chosen once and then undone: the
// first at (60, 40) 80 wide, the second at (200, 120) 100 wide.
TEST_F(DocumentWindowMenuCommands, ArrangingCommandsEditTheSelectionAsOneUndoableStep) {
    open(fixture("export_boxes.qorpat"));
    object *first = box("obj-1"), *second = box("obj-2");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(enabled("align_left", harness.window_object()), 0) << "nothing selected";
    choose("selectall");
    const struct {
        const char *command;
        std::function<bool()> done;
    } cases[] = {
        {"align_left", [&] { return rect_of(second).x == 60; }},
        {"align_right", [&] { return rect_of(first).x == 220; }},
        {"align_bottom", [&] { return rect_of(first).y == 120; }},
        {"lineup", [&] { return rect_of(second).y == 40; }},
        {"hide", [&] { return object_attr_getlong(first, sym("hidden")) == 1; }},
        {"addtopresentation", [&] { return jbox_get_presentation(second) == 1; }},
        {"group", [&] { return jboxgroup_boxisgrouped(first) && jboxgroup_boxisgrouped(second); }},
    };
    object *controller = jpatcher_get_controller(harness.patcher());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        const qrect before = rect_of(second);
        EXPECT_EQ(enabled(c.command, harness.window_object()), 1);
        choose(c.command);
        EXPECT_TRUE(c.done());
        EXPECT_EQ(jpatchercontroller_canundo(controller), 1);
        choose("undo");
        EXPECT_FALSE(c.done()) << "undone";
        EXPECT_EQ(rect_of(second).x, before.x);
        EXPECT_EQ(rect_of(second).y, before.y);
        ASSERT_EQ(selected(), 2) << "the selection stays for the next";
    }
    choose("group");
    EXPECT_EQ(enabled("ungroup", harness.window_object()), 1);
    choose("ungroup");
    EXPECT_FALSE(jboxgroup_boxisgrouped(first));
    EXPECT_EQ(enabled("distribute_horizontally", harness.window_object()), 0) << "needs three";
}

TEST_F(DocumentWindowMenuCommands, FindOpensTheFindBarAndInspectorTheDrawersInspector) {
    jinspector_initclass();
    open(fixture("export_boxes.qorpat"));
    EXPECT_EQ(view->v_findvisible[0], 0);
    choose("find");
    EXPECT_EQ(view->v_findvisible[0], 1) << "the bar shows for the unlocked view";

    choose("selectall");
    ASSERT_EQ(object_attr_getlong(harness.view(), sym("patcherdraweropen")), 0);
    for (const bool open : {true, false}) {
        choose("inspector");
        EXPECT_EQ(object_attr_getlong(harness.view(), sym("patcherdraweropen")), open ? 1 : 0);
        EXPECT_EQ(enabled("inspector", harness.window_object()), 1);
        EXPECT_EQ(command("inspector")->c_state, open ? 1 : 0) << "the check mark";
    }
}

} // namespace
