// The interface colours editor: an attribute per colour (and per off
// colour) present when the class is made and per default style colour,
// sets that reach the colour table and its listeners at once, and colour
// files saved through the name dialog and loaded back.
#include "styles/colors/coloreditor.h"
#include "styles/colors/jcolor.h"
#include "styles/inheritance/default_style.h"
#include "support/boot.h"
#include "support/post_capture.h"
#include "windows/dialogs/dialog_modal.h"
#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/preferences.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace qor::test {
namespace {

// Drives the colour editor object through its attributes and messages and checks the effect in the
// shared colour table. The suite defines two test colours and then builds the editor class; each
// test gets its own editor, freed afterwards. A small listener object counts change notifications
// in this global, so a test sets it to zero before the change it measures. A scripted dialog
// responder types the file name, which lets the save message run without a user.
int g_heard = 0;
// A colour change arrives with a null message and the colour's id as data. Changes to other
// colours and named messages are filtered out, so the count belongs to one id.
void count_notify(object *, symbol *, symbol *msg, void *, void *data) {
    if (!msg && data == gensym("coloreditor_test_on"))
        ++g_heard;
}

// The static local builds the class on the first call and hands the same one to later calls, so
// the name is used for one class only.
qorclass *listener_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("coloreditor_test_ear", nullptr, nullptr, sizeof(object), nullptr, 0);
        class_addmethod(k, as_method(count_notify), "notify", ATOM_CANT, 0);
        return k;
    }();
    return c;
}

const char *g_answer = nullptr;
// Answers only dialogs of kind "text", and only while g_answer is set; otherwise it returns 0. The
// name is put into the text fields that are direct children of the content, without a change
// message, and 1 lets the caller go on with it.
int answer_text(void *, const char *kind, juce::Component &content) {
    if (std::string(kind) != "text" || !g_answer)
        return 0;
    for (juce::Component *child : content.getChildren())
        if (auto *field = dynamic_cast<juce::TextEditor *>(child))
            field->setText(g_answer, false);
    return 1;
}

class ColorEditor : public ::testing::Test {
protected:
    // The order matters: the class takes its attributes from the colours known when it is made, so
    // both test colours must be defined before coloreditor_initclass.
    static void SetUpTestSuite() {
        boot();
        const jrgba on = {0.1, 0.2, 0.3, 1}, off = {0.4, 0.5, 0.6, 1};
        jcolor_new(gensym("coloreditor_test_on"), &on, &off, 0, gensym("Test On"),
                   gensym("Test Colours"));
        // The fourth argument 1 makes this a single colour, so no off colour is given and no _off
        // attribute may appear.
        jcolor_new(gensym("coloreditor_test_plain"), &on, nullptr, 1, nullptr, nullptr);
        coloreditor_initclass();
    }
    void SetUp() override { editor = coloreditor_new(); }
    void TearDown() override { object_free(editor); }
    std::vector<double> value(const char *attr) {
        // A channel that the getter does not fill stays at -1, which no colour set here uses.
        double v[4] = {-1, -1, -1, -1};
        object_attr_getdouble_array(editor, gensym(attr), 4, v);
        return {v, v + 4};
    }
    object *editor = nullptr;
    // Being a member, the toolkit is up before SetUp makes the editor and goes down only after
    // TearDown has freed it.
    juce::ScopedJuceInitialiser_GUI toolkit;
};

TEST_F(ColorEditor, AttributesForEveryColourItsOffColourAndTheStyleColours) {
    EXPECT_NE(object_attr_get(editor, gensym("coloreditor_test_on")), nullptr);
    EXPECT_NE(object_attr_get(editor, gensym("coloreditor_test_on_off")), nullptr);
    EXPECT_NE(object_attr_get(editor, gensym("coloreditor_test_plain")), nullptr);
    EXPECT_EQ(object_attr_get(editor, gensym("coloreditor_test_plain_off")), nullptr);
    EXPECT_EQ(object_attr_attr_getsym(editor, gensym("coloreditor_test_on"), gensym("label")),
              gensym("Test On"));
    EXPECT_EQ(object_attr_attr_getsym(editor, gensym("coloreditor_test_on_off"), gensym("label")),
              gensym("Test On (off)"));
    EXPECT_EQ(object_attr_attr_getsym(editor, gensym("coloreditor_test_on"), gensym("category")),
              gensym("Test Colours"));
    EXPECT_EQ(object_attr_attr_getsym(editor, gensym("coloreditor_test_on"), gensym("style")),
              gensym("rgba"));
    qlong count = 0;
    symbol **names = nullptr;
    object_attr_getnames(editor, &count, &names);
    int style_colours = 0;
    for (qlong i = 0; i < count; ++i) {
        EXPECT_EQ(std::string(names[i]->name).find("bgfillcolor_"), std::string::npos);
        if (object_attr_attr_getsym(editor, names[i], gensym("category")) == gensym("Style"))
            ++style_colours;
    }
    // The caller owns the array of names, but not the symbols it points to.
    sysmem_freeptr(names);
    EXPECT_GT(style_colours, 0);
    EXPECT_EQ(gensym("__coloreditor__")->thing, editor);
}

TEST_F(ColorEditor, ASetReachesTheTableAndItsListenersAtOnce) {
    object *ear = static_cast<object *>(object_alloc(listener_class()));
    ASSERT_EQ(object_attach_byptr_register(ear, jcolor_notifier(), gensym("nobox")), QERR_NONE);
    // Zeroed after the attachment, so only the set below is counted.
    g_heard = 0;
    const double red[4] = {1, 0, 0, 1};
    object_attr_setdouble_array(editor, gensym("coloreditor_test_on"), 4, red);
    jrgba now = {};
    now = jcolor_lookup(gensym("coloreditor_test_on"))->oncolor;
    EXPECT_EQ(now.red, 1.0);
    EXPECT_EQ(g_heard, 1);
    // Blue goes to the off colour alone: the on colour must keep its red of 1 from the earlier
    // set.
    const double blue[4] = {0, 0, 1, 1};
    object_attr_setdouble_array(editor, gensym("coloreditor_test_on_off"), 4, blue);
    EXPECT_EQ(jcolor_lookup(gensym("coloreditor_test_on"))->offcolor.blue, 1.0);
    EXPECT_EQ(jcolor_lookup(gensym("coloreditor_test_on"))->oncolor.red, 1.0);
    EXPECT_EQ(value("coloreditor_test_on_off")[2], 1.0);
    object_detach_byptr(ear, jcolor_notifier());
    object_free(ear);
}

TEST_F(ColorEditor, SavedColourFilesLoadBackAndNamesAreOneComponent) {
    DialogResponderSlot previous = dialog_setresponder(answer_text, nullptr);
    g_answer = "mine";
    atom rv;
    const double green[4] = {0, 1, 0, 1};
    object_attr_setdouble_array(editor, gensym("coloreditor_test_on"), 4, green);
    object_method_typed(editor, gensym("savecolors"), 0, nullptr, &rv);
    // Grey overwrites the saved green, so a second channel of 1 rather than 0.5 can only come from
    // the file.
    const double grey[4] = {0.5, 0.5, 0.5, 1};
    object_attr_setdouble_array(editor, gensym("coloreditor_test_on"), 4, grey);
    atom name;
    // The dialog was given "mine"; saving added the extension that the load has to name.
    atom_setsym(&name, gensym("mine.qorcolors"));
    object_method_typed(editor, gensym("loadcolorfile"), 1, &name, &rv);
    EXPECT_EQ(value("coloreditor_test_on")[1], 1.0) << "loaded back";

    PostCapture posts;
    g_answer = "../escape";
    object_method_typed(editor, gensym("savecolors"), 0, nullptr, &rv);
    EXPECT_TRUE(posts.contains("no colour file name"));
    // The load message applies the same rule to its argument as the save does to the typed name,
    // so the one capture ends with two refusals.
    atom_setsym(&name, gensym("../../x.qorcolors"));
    object_method_typed(editor, gensym("loadcolorfile"), 1, &name, &rv);
    EXPECT_EQ(posts.count("no colour file name"), 2u);
    // The checks above do not end the test when they fail, so the earlier responder is put back
    // even then.
    dialog_setresponder(previous.responder, previous.context);
}

TEST_F(ColorEditor, InspectorAnswers) {
    symbol *title = nullptr, *toolbar = nullptr;
    object_method(editor, gensym("inspector_title"), &title);
    object_method(editor, gensym("inspector_toolbarid"), &toolbar);
    EXPECT_EQ(title, gensym("Interface Colors"));
    EXPECT_EQ(toolbar, gensym("coloreditorwindow"));
}

} // namespace
} // namespace qor::test
