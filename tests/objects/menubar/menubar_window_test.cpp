/*
** tests/objects/menubar/menubar_window_test.cpp
** "menubar" in a document's window on the test's own X server: its bar
** replaces the program's in the installed menu bar model, an item chosen
** through the bar leaves the menu's outlet, "Show Qor Menus" and freeing
** the box bring the program's bar back, and the script dialog rebuilds
** the menus from the edited text while the bar stays shown.
*/
#include "tests/objects/storage/storage_fixture.h"

#include "objects/menubar/menubar_record.h"
#include "support/application_scope.h"
#include "support/document_window_harness.h"
#include "support/post_capture.h"
#include "support/shipped_interface.h"
#include "support/temp_folder.h"
#include "support/window_settle.h"
#include "windows/dialogs/dialog_modal.h"
#include "windows/dialogs/modal_editor_component.h"
#include "windows/menubar/jm.h"
#include "windows/menubar/qor_menu_model.h"
#include "windows/menus/jmenu.h"

#include "qor/jbox.h"
#include "qor/path.h"
#include "qor/patcher.h"
#include "qor/scheduler.h"
#include "qor/sysmenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace qor::test;
using namespace qor::test::storage;
using qor::menubar::MenuBar;

// Each test opens a one-box document in a real window, drives the box by messages, and reads the
// outcome in two places: the titles of the installed menu bar model and a recorder on the box's
// last outlet. SetUp notes the program's own titles before the document is opened, as the baseline
// for every "came back" check. Effects may arrive through deferred calls, so the tests pump with
// until() before they look. TearDown frees the box ahead of the recorder its outlet leads to.
const char kDocument[] = R"({
  "patcher" : {
    "fileversion" : 1, "classnamespace" : "box", "rect" : [ 70.0, 80.0, 400.0, 260.0 ],
    "boxes" : [ { "box" : { "id" : "obj-1", "qorclass" : "newobj", "numinlets" : 1,
                  "numoutlets" : 5, "patching_rect" : [ 20.0, 20.0, 120.0, 22.0 ],
                  "save" : [ "#N", "menubar", 5, 0, ";", "#X", "about", "About", "Mine", ";",
                             "#X", "menutitle", 5, "Tools", ";", "#X", "item", 5, 1, "Hello", ";",
                             "#X", "item", 5, 2, "World/W", ";", "#X", "end", ";" ],
                  "text" : "menubar 5" } } ],
    "lines" : [ ]
  }
})";

// Asks for the model anew at every call, so it tells which bar is installed at that moment. No
// model gives an empty list.
std::vector<std::string> bar_names() {
    auto *model = static_cast<QorMenuModel *>(sysmenu_getbar());
    std::vector<std::string> names;
    if (model)
        for (const juce::String &name : model->getMenuBarNames())
            names.push_back(name.toStdString());
    return names;
}

class MenuBarWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (harness.no_display())
            GTEST_SKIP() << harness.failure();
        ASSERT_TRUE(harness.ready()) << harness.failure();
        ASSERT_NE(application.app(), nullptr);
        ASSERT_EQ(load_shipped_interface(), QERR_NONE);
        jmenu_startup();
        program_bar = bar_names();
        // An empty baseline would equal what bar_names() gives with no model installed, and the
        // later comparisons would then prove nothing.
        ASSERT_FALSE(program_bar.empty());
        menubar_initclass();
        ASSERT_EQ(path_frompathname((folder.dir + "/").c_str(), &path, nullptr), 0);
        folder.put("own_menus.qorpat", kDocument);
        ASSERT_TRUE(harness.open(folder.full("own_menus.qorpat"))) << harness.failure();
        box = jpatcher_get_firstobject(harness.patcher());
        ASSERT_NE(box, nullptr);
        x = reinterpret_cast<MenuBar *>(jbox_get_object(box));
        ASSERT_NE(x, nullptr);
        // The cast above checks nothing, so the class name is compared before the tests use
        // MenuBar's fields.
        ASSERT_EQ(object_classname(&x->ob), gensym("menubar"));
        recorder = static_cast<StorageRecorder *>(object_alloc(storage_recorder_class()));
        recorder->outlet = 4;
        recorder->log = &heard;
        // Outlets count from 0: index 4 is the last of the document's five, and the recorder's own
        // number puts the "4: " before each line in heard.
        ASSERT_EQ(outlet_add(outlet_nth(&x->ob, 4), recorder), 0);
    }
    void TearDown() override {
        // gtest runs TearDown even after a skip or a failed SetUp, when the recorder may not have
        // been made.
        if (recorder) {
            if (box)
                object_free(box);
            object_free(&recorder->ob);
        }
        jm_shutdown();
    }
    // The message loop and the main queue's deferred calls, until done.
    template <typename Fn> static bool until(Fn done) {
        return pump_until(
            [&] {
                // Deferred calls run before the condition is tested, so their effect is seen in
                // the same turn.
                sched_dequeue();
                return done();
            },
            5000);
    }
    // The ASSERT leaves only this helper on failure; the calling test goes on.
    void show() {
        object_method_long(&x->ob, gensym("int"), 1, nullptr);
        ASSERT_TRUE(until([&] { return x->active != 0; }));
    }
    // Separators are passed over before their text is read. The first match wins; a missing name
    // records a failure and returns null, which makes choose() do nothing.
    static t_jmenuitem *item_of(t_jmenu *menu, const char *text) {
        for (qlong i = 0, n = linklist_getsize(menu->m_items); i < n; ++i) {
            auto *item = static_cast<t_jmenuitem *>(linklist_getindex(menu->m_items, i));
            if (item->i_kind != JMENUITEM_SEPARATOR && std::string(item->i_text->name) == text)
                return item;
        }
        ADD_FAILURE() << "no item " << text;
        return nullptr;
    }
    // Chooses the item of the bar's menu as a click on its row does.
    void choose(t_jmenu *menu, const char *text) {
        if (t_jmenuitem *item = item_of(menu, text))
            static_cast<QorMenuModel *>(sysmenu_getbar())
                ->postMenuItemSelected(static_cast<int>(item->i_id));
    }

    // Declared first, so it is built before the window harness and destroyed after it.
    ApplicationScope application;
    DocumentWindowHarness harness;
    TempFolder folder{"qor_menubar_window"};
    int16_t path = 0;
    // A test that frees the box itself must set this to null, or TearDown frees it again.
    object *box = nullptr;
    MenuBar *x = nullptr;
    StorageRecorder *recorder = nullptr;
    std::vector<std::string> heard;
    std::vector<std::string> program_bar;
};

TEST_F(MenuBarWindow, TheBarShowsAChosenItemLeavesItsOutletAndTheProgramsComesBack) {
    EXPECT_EQ(gensym("#X")->thing, nullptr) << "the document's script ended";
    show();
    EXPECT_EQ(bar_names(),
              (std::vector<std::string>{"File", "Edit", "Tools", "Window", "Help"}));
    // Keys: the script's own and those the interface file gave its items
    // before this bar was made.
    auto *model = static_cast<QorMenuModel *>(sysmenu_getbar());
    // Menus are stored by their script number less one: "menutitle 5" is menus[4], although Tools
    // stands third in the bar.
    t_jmenuitem *world = item_of(x->menus[4].menu, "World");
    t_jmenuitem *quit = item_of(reinterpret_cast<t_jmenu *>(jmenu_lookup(gensym("customfilemenu"))), "Quit");
    ASSERT_TRUE(world && quit);
    EXPECT_NE(model->getKeyPress(world->i_id), nullptr);
    EXPECT_NE(model->getKeyPress(quit->i_id), nullptr);

    // World is item 2 of the script, hence "int 2" from the outlet.
    choose(x->menus[4].menu, "World");
    ASSERT_TRUE(until([&] { return !heard.empty(); }));
    EXPECT_EQ(heard, (std::vector<std::string>{"4: int 2"}));

    choose(reinterpret_cast<t_jmenu *>(jmenu_lookup(gensym("customfilemenu"))), "Show Qor Menus");
    ASSERT_TRUE(until([&] { return x->active == 0; }));
    EXPECT_EQ(bar_names(), program_bar);

    // Shown a second time so that the box is freed while its bar is the installed one.
    show();
    object_free(box);
    box = nullptr;
    EXPECT_EQ(bar_names(), program_bar) << "freeing a shown bar restores the program's";
}

// The dialog is answered in the user's place with the text edited.
struct Answer {
    std::string shown;
    std::string edited;
};

// Answers only the script editor, returning 1; any other dialog gets 0 and leaves shown empty, so
// the test's search for the old script fails. The text is read before it is replaced.
int answer_dialog(void *context, const char *kind, juce::Component &content) {
    auto *a = static_cast<Answer *>(context);
    auto *editor = dynamic_cast<qor::ModalEditorComponent *>(&content);
    if (std::string(kind) != "boxeditor" || !editor)
        return 0;
    a->shown = editor->getEditor().getText().toStdString();
    editor->getEditor().setText(a->edited);
    return 1;
}

TEST_F(MenuBarWindow, TheScriptDialogRebuildsTheMenusWhileTheBarStaysShown) {
    show();
    // A line to another receiver is left out, not carried out.
    gensym("menubar_script_probe")->thing = &recorder->ob;
    PostCapture posted;
    Answer answer{"", "#X about Edited;\nmenubar_script_probe bang;\n#X menutitle 5 Renamed;\n"
                      "#X item 5 7 Seven;\n#X end;\n"};
    // The responder is shared by the whole process and points at a local Answer, so the previous
    // one is put back as soon as the double-click returns.
    const qor::DialogResponderSlot previous = qor::dialog_setresponder(&answer_dialog, &answer);
    object_method(&x->ob, gensym("dblclick"));
    qor::dialog_setresponder(previous.responder, previous.context);
    EXPECT_NE(answer.shown.find("#X menutitle 5 Tools;"), std::string::npos) << answer.shown;
    EXPECT_EQ(answer.shown.find("#N"), std::string::npos) << "the dialog holds the script only";
    EXPECT_TRUE(x->active) << "shown again after the edit";
    EXPECT_EQ(bar_names(),
              (std::vector<std::string>{"File", "Edit", "Renamed", "Window", "Help"}));
    EXPECT_EQ(gensym("#X")->thing, nullptr);
    // The symbol outlives the test, while the recorder is freed in TearDown.
    gensym("menubar_script_probe")->thing = nullptr;
    EXPECT_TRUE(heard.empty()) << "the probe's line ran";
    EXPECT_TRUE(posted.contains("menubar script: line 2 is not a #X line, left out"));
    // Menu 5 is still menus[4] after the rebuild, now holding item 7.
    choose(x->menus[4].menu, "Seven");
    ASSERT_TRUE(until([&] { return !heard.empty(); }));
    EXPECT_EQ(heard, (std::vector<std::string>{"4: int 7"}));
}

} // namespace
