/*
** tests/objects/control/thispatcher_window_test.cpp
** "thispatcher" and "pcontrol" in a document's window on the test's own X
** server: the window settings a "thispatcher" saves come back when the
** document is read again, a "wclose" it is sent closes the very window
** (and frees the patcher) that holds it, and "loadunique" of a document
** already open reuses its window instead of opening another.
*/
#include "support/atom_builders.h"
#include "support/document_window_harness.h"
#include "windows/wind/jwind.h"
#include "support/golden_documents.h"
#include "support/temp_folder.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/binbuf.h"
#include "qor/jbox.h"
#include "qor/window.h"
#include "qor/loader.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/path.h"
#include "qor/patcherfile.h"
#include "qor/scheduler.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace qor::test;

const char kDocument[] = R"({
  "patcher" : {
    "fileversion" : 1, "classnamespace" : "box", "rect" : [ 70.0, 80.0, 400.0, 260.0 ],
    "boxes" : [ { "box" : { "id" : "obj-1", "qorclass" : "newobj", "numinlets" : 1,
                  "numoutlets" : 2, "patching_rect" : [ 20.0, 20.0, 80.0, 22.0 ],
                  "text" : "thispatcher" } },
                { "box" : { "id" : "obj-2", "qorclass" : "newobj", "numinlets" : 1,
                  "numoutlets" : 1, "patching_rect" : [ 20.0, 80.0, 60.0, 22.0 ],
                  "text" : "pcontrol" } } ],
    "lines" : [ ]
  }
})";


std::string saved_text(object *thispatcher) {
    binbuf *b = binbuf_new();
    object_method(thispatcher, gensym("save"), b);
    std::string text = binbuf_as_text(b);
    freeobject(reinterpret_cast<object *>(b));
    return text;
}

// The object of the patcher's box of that class.
object *object_of(object *patcher, const char *classname) {
    for (object *box = jpatcher_get_firstobject(patcher); box; box = jbox_get_nextobject(box))
        if (object *o = jbox_get_object(box); o && std::string(object_classname(o)->name) == classname)
            return o;
    return nullptr;
}

void passes(int n = 4) {
    for (int i = 0; i < n; i++)
        sched_dequeue();
}

class ThisPatcherWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (harness.no_display())
            GTEST_SKIP() << harness.failure();
        ASSERT_TRUE(harness.ready()) << harness.failure();
        ASSERT_EQ(path_frompathname((folder.dir + "/").c_str(), &path, nullptr), 0);
        folder.put("tp_window.qorpat", kDocument);
        ASSERT_TRUE(harness.open(folder.full("tp_window.qorpat"))) << harness.failure();
        thispatcher = object_of(harness.patcher(), "thispatcher");
        pcontrol = object_of(harness.patcher(), "pcontrol");
        ASSERT_TRUE(thispatcher && pcontrol);
        // Saved object text is read through the creation receiver "#N".
        documents.start();
    }
    void TearDown() override { documents.stop(); }

    DocumentWindowHarness harness;
    GoldenDocuments documents;
    TempFolder folder{"qor_thispatcher_window"};
    int16_t path = 0;
    object *thispatcher = nullptr;
    object *pcontrol = nullptr;
};

TEST_F(ThisPatcherWindow, SavedWindowSettingsComeBackWhenTheDocumentIsReadAgain) {
    object_method_long(thispatcher, gensym("savewindow"), 1, nullptr);
    const std::string text = saved_text(thispatcher);
    EXPECT_EQ(text.rfind("#N thispatcher;", 0), 0u) << text;
    EXPECT_NE(text.find("#Q window size "), std::string::npos) << text;
    EXPECT_NE(text.find("#Q window exec;"), std::string::npos) << text;
    const std::string tail = "#Q savewindow 1;\r#Q end;\r";
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << text;

    ASSERT_EQ(jpatcher_saveto(harness.patcher(), nullptr, "tp_again.qorpat", path, 0), QERR_NONE);
    gensym("#Q")->thing = nullptr;
    object *again = fileload("tp_again.qorpat", path);
    ASSERT_NE(again, nullptr);
    object *copy = object_of(again, "thispatcher");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(gensym("#Q")->thing, nullptr) << "its \"#Q end\" let the name go";
    // Read back without a window of its own, it writes no window messages,
    // but keeps asking for them and ends as before.
    const std::string copied = saved_text(copy);
    EXPECT_EQ(copied.substr(copied.size() - tail.size()), tail) << copied;
    // The size it saved became the read patcher's.
    double was[4] = {}, is[4] = {};
    object_attr_getdouble_array(harness.patcher(), gensym("rect"), 4, was);
    object_attr_getdouble_array(again, gensym("rect"), 4, is);
    for (int i = 0; i < 4; i++)
        EXPECT_DOUBLE_EQ(is[i], was[i]) << i;
    object_free(again);
}

TEST_F(ThisPatcherWindow, WcloseFromInsideTheWindowClosesItAfterTheMessage) {
    const qlong windows = jwind_getcount();
    object_method_typed(thispatcher, gensym("wclose"), 0, nullptr, nullptr);
    EXPECT_EQ(jwind_getcount(), windows) << "not while its own message runs";
    EXPECT_EQ(jpatcher_windowalreadyopen("tp_window.qorpat", 0), harness.patcher());
    passes();
    EXPECT_EQ(jwind_getcount(), windows - 1);
    EXPECT_EQ(jpatcher_windowalreadyopen("tp_window.qorpat", 0), nullptr);
    harness.forget();
}

TEST_F(ThisPatcherWindow, LoaduniqueOfAnOpenDocumentReusesItsWindow) {
    const qlong windows = jwind_getcount();
    atom name;
    atom_setsym(&name, gensym("tp_window.qorpat"));
    object_method_typed(pcontrol, gensym("loadunique"), 1, &name, nullptr);
    passes();
    EXPECT_EQ(jwind_getcount(), windows);
    EXPECT_EQ(jpatcher_windowalreadyopen("tp_window.qorpat", 0), harness.patcher());

    object_method_typed(pcontrol, gensym("load"), 1, &name, nullptr);
    passes();
    EXPECT_EQ(jwind_getcount(), windows + 1) << "load opens another";
    for (qlong i = 0; i < jwind_getcount(); i++) {
        object *p = jwind_getpatcher(jwind_getat(i));
        if (p && p != harness.patcher()) {
            object_free(p);
            break;
        }
    }
}

} // namespace
