/*
** tests/objects/dictionary/dict_editor_window_test.cpp
** The dict box's editor as a person uses it, on the test's own X server:
** a double click on the box in a locked document opens the real text
** editor on the contents as JSON, keys typed into it change the text, and
** closing its window puts a text that reads into the dictionary. A text
** that does not read brings up the alert: "Stop and Fix Problem" keeps the
** window and the typed text, "Discard Changes and Continue" closes it;
** either way the dictionary keeps what it held.
*/
#include "objects/dictionary/dictobj_record.h"

#include "docs/editor/vov.h"
#include "docs/editor/vov_record.h"
#include "docs/editor/vov_text_editor.h"
#include "runtime/startup/startup_internal.h"
#include "support/document_window_harness.h"
#include "support/post_capture.h"
#include "support/temp_folder.h"
#include "support/window_settle.h"
#include "windows/dialogs/alert_utils.h"
#include "windows/wind/jwind.h"
#include "windows/wind/qor_top_level_window.h"

#include "qor/atom.h"
#include "qor/dictionary.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <X11/X.h>
#include <X11/keysym.h>

#include <string>

namespace {

using namespace qor::test;

symbol *sym(const char *text) { return gensym(text); }

const char *kDocument = R"({ "patcher" : { "fileversion" : 1, "classnamespace" : "box",
    "rect" : [ 40.0, 40.0, 300.0, 160.0 ], "locked" : 1,
    "boxes" : [
      { "box" : { "id" : "obj-1", "qorclass" : "newobj", "text" : "dict dict_editor_window",
        "numinlets" : 2, "numoutlets" : 4, "patching_rect" : [ 20.0, 20.0, 160.0, 22.0 ] } }
    ], "lines" : [ ] } })";

int g_button = 0;
int g_alerts = 0;
std::string g_message;

int answer_alert(void *, const qor::AlertRequest &request) {
    ++g_alerts;
    g_message = request.message;
    return g_button;
}

class DictEditorWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (harness.no_display())
            GTEST_SKIP() << harness.failure();
        ASSERT_TRUE(harness.ready()) << harness.failure();
        vov_initclass();
        previous = qor::alert_setresponder(answer_alert, nullptr);
        folder.put("editing.qorpat", kDocument);
        const qlong before = jwind_getcount();
        qor::process_command_line({folder.full("editing.qorpat")});
        ASSERT_EQ(jwind_getcount(), before + 1);
        document_window = jwind_getat(before);
        document = jwind_getpatcher(document_window);
        ASSERT_TRUE(harness.adopt(document_window)) << harness.failure();
        dict = qor::dictobj::as_dict_object(jbox_get_object(jpatcher_get_firstobject(document)));
        ASSERT_NE(dict, nullptr);
        atom set[2];
        atom_setsym(set, sym("keep"));
        atom_setlong(set + 1, 1);
        typedmess(&dict->ob, sym("set"), 2, set);
    }
    void TearDown() override {
        harness.forget();
        if (document)
            object_free(document); // the editor goes with its owner
        qor::alert_setresponder(previous.responder, previous.context);
    }

    // A double click on the box, then the editor's window driven.
    t_vov *open_editor() {
        const juce::Point<float> at = harness.window_point(60, 30);
        harness.click(at);
        harness.click(at);
        auto *editor = reinterpret_cast<t_vov *>(dict->editor);
        if (!editor || !editor->v_wind || !harness.adopt(editor->v_wind)) {
            ADD_FAILURE() << "no editor window: " << harness.failure();
            return nullptr;
        }
        return editor;
    }
    juce::String text_of(t_vov *editor) {
        return qor::vov_texteditor(editor)->getDocument().getAllContent();
    }
    // The caret after the value of "keep", where keys then go.
    void to_the_value(t_vov *editor) {
        const juce::String text = text_of(editor);
        const int at = text.indexOf("1");
        ASSERT_GE(at, 0) << text;
        auto &code = qor::vov_texteditor(editor)->getCodeEditor();
        code.grabKeyboardFocus();
        code.moveCaretTo(juce::CodeDocument::Position(code.getDocument(), at + 1), false);
    }
    void type(std::initializer_list<unsigned long> keys) {
        for (unsigned long k : keys)
            harness.x_type(k);
    }
    qlong kept() {
        qlong v = -1;
        dictionary_getlong(dict->dict, sym("keep"), &v);
        return v;
    }
    void close_editor() { harness.window()->closeButtonPressed(); }

    DocumentWindowHarness harness;
    TempFolder folder{"qor_dict_editor_window"};
    object *document = nullptr;
    object *document_window = nullptr;
    qor::dictobj::DictObject *dict = nullptr;
    qor::AlertResponderSlot previous{};
};

TEST_F(DictEditorWindow, TypedJsonReachesTheDictionaryWhenTheWindowCloses) {
    t_vov *editor = open_editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(harness.window()->getName(), "Dictionary Editor");
    EXPECT_TRUE(text_of(editor).contains("\"keep\"")) << text_of(editor);
    to_the_value(editor);
    type({XK_BackSpace, XK_4, XK_2});
    EXPECT_TRUE(text_of(editor).contains("42")) << text_of(editor);
    EXPECT_EQ(kept(), 1) << "nothing changes while the editor is open";

    g_alerts = 0;
    close_editor();
    harness.forget();
    EXPECT_EQ(g_alerts, 0);
    EXPECT_EQ(dict->editor, nullptr) << "the closed editor is forgotten";
    EXPECT_EQ(kept(), 42);
}

TEST_F(DictEditorWindow, ATextThatDoesNotReadAsksAndLosesNothing) {
    struct Case {
        const char *button;
        int answer; // what the alert's responder chooses
        bool stays_open;
    };
    for (const Case &c : {Case{"Stop and Fix Problem", 0, true}, Case{"Discard Changes and Continue", 1, false}}) {
        SCOPED_TRACE(c.button);
        t_vov *editor = open_editor();
        ASSERT_NE(editor, nullptr);
        to_the_value(editor);
        type({XK_x}); // "keep" : 1x
        const juce::String typed = text_of(editor);
        PostCapture posts;
        g_button = c.answer;
        g_alerts = 0;
        close_editor();
        EXPECT_EQ(g_alerts, 1);
        EXPECT_EQ(g_message, "Cannot Parse JSON: Please Fix The Errors");
        EXPECT_EQ(kept(), 1) << "the dictionary keeps what it held";
        EXPECT_EQ(posts.contains("unable to parse dictionary from the editor window"), !c.stays_open);
        if (c.stays_open) {
            ASSERT_EQ(reinterpret_cast<t_vov *>(dict->editor), editor) << "the window stays";
            EXPECT_EQ(text_of(editor), typed) << "with the text typed";
            // Mended, it closes and is read.
            type({XK_BackSpace});
            close_editor();
            EXPECT_EQ(g_alerts, 1);
        }
        harness.forget();
        EXPECT_EQ(dict->editor, nullptr);
        EXPECT_EQ(kept(), 1);
        ASSERT_TRUE(harness.adopt(document_window));
        harness.wait(600);
    }
}

} // namespace
