// The code box in a document's real window on the test's own X server,
// at zoom 1 and 2: the title bar, side strips and bottom bar in its
// background colour with the editor between them, the label in the title
// bar, the compile icon in the "off" colour and in the "on" colour under
// the pointer; a press and drag on the title bar moves the box; the wheel
// over the editor scrolls it; Ctrl+Return in the editor and a click on
// the icon ask for a compile. It lives with the window tests, which run
// before anything else in the process speaks to a display.
#include "docs/codebox/code_box_component.h"
#include "docs/codebox/codebox.h"
#include "docs/editor/vov.h"
#include "files/search/path_cache.h"
#include "support/application_scope.h"
#include "support/class_helpers.h"
#include "support/document_window_harness.h"
#include "support/temp_folder.h"
#include "support/test_paths.h"
#include "support/test_theme.h"
#include "support/window_settle.h"
#include "windows/wind/qor_top_level_window.h"

#include "qor/attr.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/path.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <X11/X.h>
#include <X11/keysym.h>

#include <string>

namespace {

using qor::test::DocumentWindowHarness;
using qor::test::ThemeColour;

const ThemeColour codebox_theme[] = {
    {"vov_background", 250, 250, 250},       {"vov_defaulttext", 20, 20, 20},
    {"vov_hilite", 180, 200, 240},           {"vov_linenumber_text", 90, 90, 90},
    {"toolbar_enabled_on", 250, 200, 40},    {"toolbar_enabled_off", 40, 160, 90},
    {"toolbar_background_active", 210, 210, 210}, {"toolbar_background_inactive", 230, 230, 230},
};

juce::Colour colour(const char *name) { return qor::test::theme_colour_in(codebox_theme, name); }

// In a window of 560 x 420 the box in its middle at (180, 130), 200 x 160
// units, in (0.2, 0.3, 0.4); thirty lines of code, more than it shows. In
// the corner at (20, 20) a box of 80 x 50 inside a bar, with no edge in
// line with the first one's.
const juce::Colour kBox = juce::Colour::fromFloatRGBA(0.2f, 0.3f, 0.4f, 1.0f);
const juce::Colour kLabel(235, 234, 238);
constexpr double kW = 200, kH = 160;

std::string document() {
    std::string code;
    for (int i = 1; i <= 30; i++)
        code += "var line" + std::to_string(i) + " = " + std::to_string(i) + ";\\n";
    return "{ \"patcher\" : { \"fileversion\" : 1, \"toolbarvisible\" : 0, \"rect\" : [ 60.0, 50.0, 560.0, 420.0 ],\n"
           "  \"locked\" : 0, \"gridsnap\" : 0, \"editing_bgcolor\" : [ 0.8, 0.6, 0.4, 1.0 ],\n"
           "  \"boxes\" : [ { \"box\" : { \"id\" : \"obj-1\", \"qorclass\" : \"codebox\",\n"
           "    \"patching_rect\" : [ 180.0, 130.0, 200.0, 160.0 ], \"bgcolor\" : [ 0.2, 0.3, 0.4, 1.0 ],\n"
           "    \"code\" : \"" + code + "\" } },\n"
           "    { \"box\" : { \"id\" : \"obj-2\", \"qorclass\" : \"codebox\", \"insidebar\" : 1,\n"
           "    \"patching_rect\" : [ 20.0, 20.0, 80.0, 50.0 ], \"bgcolor\" : [ 0.2, 0.3, 0.4, 1.0 ] } } ],\n"
           "  \"lines\" : [ ] } }\n";
}

// Hears the compile requests the box passes on.
struct CompileTarget {
    object ob;
    int compiles;
};
void compile_heard(CompileTarget *x) { x->compiles++; }
qorclass *compile_target_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("codebox_window_test_target", nullptr, nullptr, sizeof(CompileTarget), nullptr, 0);
        class_addmethod(k, qor::test::M(compile_heard), "compile", 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

class DocumentWindowCodeBox : public ::testing::Test {
protected:
    void SetUp() override {
        if (harness.no_display())
            GTEST_SKIP() << harness.failure();
        ASSERT_TRUE(harness.ready()) << harness.failure();
        ASSERT_NE(application.app(), nullptr);
        qor::test::install_theme(codebox_theme);
        // The program's icons, where the box finds its compile icon.
        ASSERT_EQ(path_frompathname((std::string(QOR_RESOURCES_DIR) + "/interfaces/icons").c_str(), &icons, nullptr), 0);
        if (!path_getcache())
            path_buildcache();
        ASSERT_EQ(pathcache_fast_addfolder(path_getcache(), icons), 0);
        vov_initclass();
        folder.put("code.qorpat", document());
        ASSERT_TRUE(harness.open(folder.full("code.qorpat"))) << harness.failure();
        box = with_id("obj-1");
        ASSERT_NE(box, nullptr);
        ASSERT_EQ(object_classname(box), gensym("codebox"));
        target = static_cast<CompileTarget *>(object_alloc(compile_target_class()));
        target->compiles = 0;
        box->compiletarget = &target->ob;
    }
    void TearDown() override {
        if (box)
            box->compiletarget = nullptr;
        if (target)
            object_free(target);
        if (icons)
            pathcache_fast_removefolder(path_getcache(), icons);
    }
    t_codebox *with_id(const char *id) const {
        for (object *b = jpatcher_get_firstobject(harness.patcher()); b; b = jbox_get_nextobject(b))
            if (jbox_get_id(b) == gensym(id))
                return reinterpret_cast<t_codebox *>(b);
        return nullptr;
    }
    CodeBoxComponent *component() const { return qor::codebox_component_for(box, harness.view()); }
    // A zoom keeps the middle of the view where it was, and the box is
    // there. Set from outside any event, the zoom can leave on the server
    // pixels of the box's editor where it stood before: the whole window
    // is painted again before it is read.
    void zoom(double z) {
        object_attr_setfloat(harness.view(), gensym("zoomfactor"), z);
        ASSERT_TRUE(harness.paint_now()) << harness.failure();
        harness.window()->repaint();
        ASSERT_TRUE(harness.paint_now()) << harness.failure();
    }
    // The window pixel of a point of the box, in box units.
    juce::Point<float> at(double x, double y) const {
        qrect r{};
        jbox_get_patching_rect(&box->b.b_ob, &r);
        return harness.window_point(r.x + x, r.y + y);
    }
    juce::Colour shown(juce::Point<float> p) {
        const juce::Image image = harness.pixels();
        return image.isValid() ? image.getPixelAt(int(p.x), int(p.y)) : juce::Colour();
    }
    // Pixels near the colour in the box's area from (x, y) of w x h units.
    int count(double x, double y, double w, double h, juce::Colour want) {
        const juce::Image image = harness.pixels();
        const juce::Point<float> a = at(x, y), b = at(x + w, y + h);
        int n = 0;
        for (int py = int(a.y); py < int(b.y); ++py)
            for (int px = int(a.x); px < int(b.x); ++px)
                n += qor::test::near_rgb(image.getPixelAt(px, py), want, 12);
        return n;
    }
    // The compile icon's area in box units: 10 from the left, the lowest
    // 0.8 of a bar (16 units and a pixel).
    int icon(juce::Colour want, double z) {
        const double bar = 16 + 1 / z;
        return count(10, kH - 0.8 * bar, 0.6 * bar, 0.6 * bar, want);
    }

    DocumentWindowHarness harness;
    qor::test::ApplicationScope application;
    qor::test::TempFolder folder{"qor_codebox_window"};
    t_codebox *box = nullptr;
    CompileTarget *target = nullptr;
    int16_t icons = 0;
};

TEST_F(DocumentWindowCodeBox, TheFrameLabelAndIconAtZoomOneAndTwo) {
    for (double z : {1.0, 2.0}) {
        SCOPED_TRACE(z);
        zoom(z);
        EXPECT_EQ(component()->getZoom(), float(z));
        // The bar is 16 units at any zoom: 14 units down is the title bar,
        // 17 the editor.
        EXPECT_TRUE(qor::test::near_rgb(shown(at(60, 14)), kBox, 3));
        EXPECT_TRUE(qor::test::near_rgb(shown(at(60, 17)), colour("vov_background"), 3));
        EXPECT_TRUE(qor::test::near_rgb(shown(at(kW / 2, kH - 3)), kBox, 3)) << "the bottom bar";
        EXPECT_TRUE(qor::test::near_rgb(shown(at(1.5, kH / 2)), kBox, 3)) << "the side strip";
        EXPECT_TRUE(qor::test::near_rgb(shown(at(kW + 3, kH / 2)), juce::Colour::fromFloatRGBA(0.8f, 0.6f, 0.4f, 1.0f), 3))
            << "the canvas beside the box";
        EXPECT_GT(count(kW - 70, 1, 68, 14, kLabel), 10) << "\"CodeBox\" at the right of the title bar";
        EXPECT_EQ(count(0, 1, kW - 80, 14, kLabel), 0) << "and nowhere else in it";
        EXPECT_GT(icon(colour("toolbar_enabled_off"), z), 3);
        EXPECT_EQ(icon(colour("toolbar_enabled_on"), z), 0);
    }
}

// Inside a bar the box draws no frame of its own: its editor reaches the
// top and bottom edges and was made read-only, though the view is not
// locked.
TEST_F(DocumentWindowCodeBox, InsideABarTheEditorFillsTheBoxAndIsReadOnly) {
    t_codebox *inside = with_id("obj-2");
    ASSERT_NE(inside, nullptr);
    CodeBoxComponent *c = qor::codebox_component_for(inside, harness.view());
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->getCodeEditor().isReadOnly());
    EXPECT_FALSE(component()->getCodeEditor().isReadOnly());
    EXPECT_EQ(c->getTextEditor().getAnnotationComponent().getBounds(), juce::Rectangle<int>(4, 0, 72, 50));
    const juce::Point<float> top = harness.window_point(20 + 40, 20 + 2);
    EXPECT_TRUE(qor::test::near_rgb(shown(top), colour("vov_background"), 3)) << "no title bar";
}

// The pointer reaches the component itself while the view is locked.
TEST_F(DocumentWindowCodeBox, TheIconTakesTheOnColourUnderThePointer) {
    object_attr_setlong(harness.view(), gensym("locked"), 1);
    for (double z : {1.0, 2.0}) {
        SCOPED_TRACE(z);
        zoom(z);
        harness.move(at(14, kH - 6));
        ASSERT_TRUE(harness.paint_now());
        EXPECT_TRUE(component()->isHovering());
        EXPECT_GT(icon(colour("toolbar_enabled_on"), z), 3);
        EXPECT_EQ(icon(colour("toolbar_enabled_off"), z), 0);
        harness.move(at(kW / 2, kH / 2));
        ASSERT_TRUE(harness.paint_now());
        EXPECT_FALSE(component()->isHovering());
        EXPECT_GT(icon(colour("toolbar_enabled_off"), z), 3);
    }
}

TEST_F(DocumentWindowCodeBox, APressAndDragOnTheTitleBarMovesTheBox) {
    for (double z : {1.0, 2.0}) {
        SCOPED_TRACE(z);
        zoom(z);
        qrect before{};
        jbox_get_patching_rect(&box->b.b_ob, &before);
        const juce::Point<float> from = at(60, 8);
        const juce::Point<float> by(float(30 * z), float(20 * z));
        harness.press(from);
        harness.drag(from + by / 2);
        harness.drag(from + by);
        harness.release(from + by);
        harness.wait(1000);
        qrect after{};
        jbox_get_patching_rect(&box->b.b_ob, &after);
        EXPECT_NEAR(after.x - before.x, 30, 1);
        EXPECT_NEAR(after.y - before.y, 20, 1);
        EXPECT_EQ(after.width, kW);
    }
}

TEST_F(DocumentWindowCodeBox, TheWheelOverTheEditorScrollsIt) {
    for (double z : {1.0, 2.0}) {
        SCOPED_TRACE(z);
        zoom(z);
        VovCodeEditorComponent &editor = component()->getCodeEditor();
        editor.scrollToLine(0);
        ASSERT_EQ(editor.getFirstLineOnScreen(), 0);
        juce::MouseWheelDetails wheel{};
        wheel.deltaY = -0.5f;
        harness.wait(DocumentWindowHarness::step_ms);
        harness.window()->getPeer()->handleMouseWheel(juce::MouseInputSource::InputSourceType::mouse,
                                                      at(kW / 2, kH / 2), harness.now(), wheel);
        // The editor's scroll bar tells it on a later pass.
        EXPECT_TRUE(qor::test::pump_until([&] { return editor.getFirstLineOnScreen() > 0; }, 2000));
        EXPECT_EQ(box->wheelguard, false);
    }
}

TEST_F(DocumentWindowCodeBox, CtrlReturnAndTheIconAskForACompile) {
    harness.click(at(kW / 2, 40));
    ASSERT_TRUE(component()->getCodeEditor().hasKeyboardFocus(true)) << "a click gives the editor the keys";
    harness.x_key(XK_Control_L, true);
    harness.x_type(XK_Return, ControlMask);
    harness.x_key(XK_Control_L, false, ControlMask);
    EXPECT_EQ(target->compiles, 1);
    EXPECT_EQ(component()->getTextEditor().getDocument().getNumLines(), 31) << "no line break was typed";

    object_attr_setlong(harness.view(), gensym("locked"), 1);
    ASSERT_TRUE(harness.paint_now());
    harness.click(at(14, kH - 6));
    EXPECT_EQ(target->compiles, 2);
    harness.press(at(14, kH - 6));
    harness.release(at(kW / 2, kH - 6));
    EXPECT_EQ(target->compiles, 2) << "released off the icon: no compile";
}

} // namespace
