// The text editor in a real window on the test's own X server, opened as
// a person opens it (the command line's path): its size and title, a
// keyword in its theme colour, Return indenting typed text, Ctrl+F
// sliding the find bar in above the editor, and an error annotation's
// "!" and band drawn over the text. It lives with the window tests,
// which run before anything else in the process speaks to a display.
#include "docs/editor/vov.h"
#include "docs/editor/vov_code_annotation.h"
#include "docs/editor/vov_code_annotation_button_component.h"
#include "docs/editor/vov_code_annotation_line_component.h"
#include "docs/editor/vov_record.h"
#include "support/application_scope.h"
#include "support/document_window_harness.h"
#include "support/temp_folder.h"
#include "support/test_theme.h"
#include "support/window_settle.h"
#include "windows/frame/bars/find_component.h"
#include "windows/menubar/jm.h"
#include "windows/menus/jmenu.h"
#include "windows/wind/qor_top_level_window.h"

#include "qor/atom.h"
#include "qor/dictionary.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <X11/X.h>
#include <X11/keysym.h>

#include <string>

namespace {

using qor::test::DocumentWindowHarness;
using qor::test::ThemeColour;

// The other JavaScript token classes listed here share the default text's 20, 20, 20, so a pixel
// near the keyword's 200, 0, 120 tells a coloured keyword from ordinary text.
const ThemeColour editor_theme[] = {
    {"vov_background", 250, 250, 250},     {"vov_defaulttext", 20, 20, 20},
    {"vov_hilite", 180, 200, 240},         {"vov_linenumber_text", 90, 90, 90},
    {"vov_js_keyword", 200, 0, 120},       {"vov_js_identifier", 20, 20, 20},
    {"vov_js_bracket", 20, 20, 20},        {"vov_js_punctuation", 20, 20, 20},
    {"toolbar_background_active", 210, 210, 210}, {"toolbar_background_inactive", 230, 230, 230},
    {"qorwindow_errorbackground", 220, 30, 30},   {"qorwindow_errortext", 255, 255, 255},
    {"qorwindow_posttext", 0, 0, 0},
};

juce::Colour colour(const char *name) { return qor::test::theme_colour_in(editor_theme, name); }

// The interface file's "find" on Ctrl+F, for the window's owner.
const char *kInterface = "{ \"interface\" : {\n \"commands\" : [\n"
                         "  { \"message\" : \"find\", \"label\" : \"Find\", \"target\" : \"owner\", "
                         "\"shortcut\" : \"F\" }\n ],\n"
                         " \"menus\" : [ { \"id\" : \"editmenu\", \"label\" : \"Edit\", \"commands\" : "
                         "[ \"find\" ] } ],\n"
                         " \"menubar\" : { \"id\" : \"editbar\", \"menus_runtime\" : [ \"editmenu\" ] }\n} }\n";

// Each test gets a fresh window on a.js. A test asserts that editor is set before it calls code(),
// which goes through the editor without a check of its own.
class DocumentWindowTextEditor : public ::testing::Test {
protected:
    // The order matters: the theme and the menus are in place before the file is opened, so the
    // window comes up with the test's colours and with Ctrl+F already bound to the find command.
    void SetUp() override {
        if (harness.no_display())
            GTEST_SKIP() << harness.failure();
        ASSERT_TRUE(harness.ready()) << harness.failure();
        ASSERT_NE(application.app(), nullptr);
        qor::test::install_theme(editor_theme);
        jmenu_init();
        // The interface reader takes a file name and a folder id, so the temporary folder's path
        // is turned into an id first.
        ASSERT_EQ(path_frompathname((folder.dir + "/").c_str(), &path, nullptr), 0);
        folder.put("menus.json", kInterface);
        ASSERT_EQ(jmenu_interface_fromfile("menus.json", path), 0);
        jmenu_startup();
        folder.put("a.js", "function f(x) {\n\t\tif (x) {\n");
        ASSERT_TRUE(harness.open(folder.full("a.js"))) << harness.failure();
        editor = reinterpret_cast<t_vov *>(harness.view());
    }
    // GoogleTest runs this after a skipped or failed SetUp as well, when editor may still be null.
    // The harness lets go of the window's objects before the editor is freed.
    void TearDown() override {
        harness.forget();
        if (editor)
            object_free(editor);
        jm_shutdown();
    }
    VovCodeEditorComponent &code() { return editor->v_frame->getTextEditor().getCodeEditor(); }
    // Whether any pixel of the window's rectangle is near the colour.
    bool shows(const juce::Image &image, juce::Rectangle<int> area, juce::Colour want, int tolerance = 6) {
        // The area is in the image's coordinates, with its right and bottom edges left out. An
        // empty area shows nothing, and one matching pixel is enough.
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (qor::test::near_rgb(image.getPixelAt(x, y), want, tolerance))
                    return true;
        return false;
    }
    // Gives the component's whole area in window coordinates, the ones that shows() and the
    // harness's clicks work in.
    juce::Rectangle<int> in_window(juce::Component &c) {
        return harness.window()->getLocalArea(&c, c.getLocalBounds());
    }

    DocumentWindowHarness harness;
    qor::test::ApplicationScope application;
    qor::test::TempFolder folder{"qor_text_editor_window"};
    int16_t path = 0;
    // Null until the file has opened; the fixture frees it in TearDown.
    t_vov *editor = nullptr;
};

TEST_F(DocumentWindowTextEditor, OpensAt640By480TitledWithKeywordsInTheirColour) {
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(harness.window()->getName(), "a.js");
    EXPECT_EQ(editor->v_frame->getWidth(), 640);
    EXPECT_EQ(editor->v_frame->getHeight(), 480);
    const juce::Image pixels = harness.pixels();
    // The bounds cover one character, so eight widths span "function" as long as the font has a
    // fixed pitch.
    ASSERT_TRUE(pixels.isValid());
    // "function" on the first row, in the keyword colour of the theme.
    const juce::Rectangle<int> first = code().getCharacterBounds({code().getDocument(), 0, 0});
    const juce::Rectangle<int> word = harness.window()->getLocalArea(&code(), first.withWidth(first.getWidth() * 8));
    EXPECT_TRUE(shows(pixels, word, colour("vov_js_keyword")));
    // Three rows down lies past the text: row 1 holds "if", which is a keyword too, and row 2 is
    // the empty one after the last newline. The colour must therefore be absent there.
    EXPECT_FALSE(shows(pixels, word.translated(0, word.getHeight() * 3), colour("vov_js_keyword")));
}

TEST_F(DocumentWindowTextEditor, ReturnIndentsAndCtrlFShowsTheFindBar) {
    ASSERT_NE(editor, nullptr);
    // Row 1 has ten characters before its newline, so index 12 stands for the end of the row. The
    // End key then settles the caret there, wherever in the row the click landed.
    const juce::Rectangle<int> second = code().getCharacterBounds({code().getDocument(), 1, 12});
    const juce::Point<float> end = harness.window()->getLocalPoint(&code(), second.getCentre()).toFloat();
    harness.click(end);
    harness.x_type(XK_End);
    harness.x_type(XK_Return);
    harness.x_type(XK_y);
    // Two tabs are carried over from the row above and a third is added for its open brace. The
    // closing newline is the one that ended row 1 before Return split it.
    EXPECT_EQ(code().getDocument().getLine(2).toStdString(), "\t\t\ty\n");

    auto &annotations = editor->v_frame->getTextEditor().getAnnotationComponent();
    EXPECT_EQ(annotations.getY(), 0);
    // An X key event carries the modifiers held just before it: Control's own press has none,
    // while its release still has ControlMask.
    harness.x_key(XK_Control_L, true);
    harness.x_type(XK_f, ControlMask);
    harness.x_key(XK_Control_L, false, ControlMask);
    // The bar slides in, so the editor's offset is polled until it reaches the bar's full height
    // of 26.
    ASSERT_TRUE(qor::test::pump_until([&] { return annotations.getY() == 26; }, 5000));
    EXPECT_TRUE(editor->v_frame->getFindBar().isVisible());
    EXPECT_EQ(editor->v_frame->getFindBar().getBounds(), juce::Rectangle<int>(0, 0, 640, 26));
    harness.paint_now();
    const juce::Image pixels = harness.pixels();
    // The editor's first row now starts below the bar.
    EXPECT_EQ(harness.window()->getLocalArea(&code(), code().getLocalBounds()).getY(),
              harness.window()->getLocalArea(editor->v_frame, editor->v_frame->getLocalBounds()).getY() + 26);
    // Samples a strip 30 wide and 10 high (26 less 8 at top and bottom) near the bar's left end.
    // The editor's background showing there would mean that the bar was not painted over it.
    EXPECT_FALSE(shows(pixels, in_window(editor->v_frame->getFindBar()).reduced(2, 8).withWidth(30),
                       colour("vov_background"), 2));

    // Ctrl+G finds the next match after the caret, Ctrl+Shift+G the one
    // before: "f" stands at 0 ("function"), 9 ("f(x)") and 19 ("if").
    editor->v_frame->getFindBar().setFindText("F");
    // Presses the chord as a keyboard would, with Shift inside Control. Shift's press reports
    // Control alone, and the key itself and Shift's release report both.
    auto control = [&](unsigned long keysym, bool shift) {
        harness.x_key(XK_Control_L, true);
        if (shift)
            harness.x_key(XK_Shift_L, true, ControlMask);
        const unsigned int state = ControlMask | (shift ? ShiftMask : 0);
        harness.x_type(keysym, state);
        if (shift)
            harness.x_key(XK_Shift_L, false, state);
        harness.x_key(XK_Control_L, false, ControlMask);
    };
    const int matches[] = {0, 9, 19};
    // Gives which match is selected, or -1 when the selection is not exactly one of those single
    // characters.
    auto index_of = [&](juce::Range<int> r) {
        for (int i = 0; i < 3; ++i)
            if (r == juce::Range<int>(matches[i], matches[i] + 1))
                return i;
        return -1;
    };
    control(XK_g, false);
    // Any of the three may come first; the later steps are judged relative to it. The modulo
    // allows for wrapping: after match 2 (at 19) the next is match 0.
    const int first = index_of(code().getHighlightedRegion());
    ASSERT_GE(first, 0);
    control(XK_g, false);
    EXPECT_EQ(index_of(code().getHighlightedRegion()), (first + 1) % 3);
    // With Shift held the key yields the capital's keysym, hence XK_G here and XK_g above.
    control(XK_G, true);
    EXPECT_EQ(index_of(code().getHighlightedRegion()), first);
}

TEST_F(DocumentWindowTextEditor, AnErrorShowsItsMarkAndBand) {
    ASSERT_NE(editor, nullptr);
    dictionary *d = dictionary_new();
    dictionary_appendlong(d, gensym("line"), 1);
    dictionary_appendstring(d, gensym("msg"), "missing )");
    atom a, rv;
    atom_setobj(&a, d);
    // The dictionary travels as the message's single argument. The test frees it straight after
    // the call, before the mark is painted.
    object_method_typed(editor, gensym("seterror"), 1, &a, &rv);
    object_free(d);
    harness.paint_now();
    auto &annotations = editor->v_frame->getTextEditor().getAnnotationComponent();
    ASSERT_EQ(annotations.getNumAnnotations(), 1);
    VovCodeAnnotation *mark = annotations.getAnnotation(0);
    ASSERT_TRUE(mark->getButton().isVisible());
    const juce::Image pixels = harness.pixels();
    const juce::Rectangle<int> button = in_window(mark->getButton());
    // Only the middle 4 by 4 pixels are searched for the red. The wide tolerance of 90 for the "!"
    // still excludes that red, whose green and blue are 225 short of white.
    EXPECT_TRUE(shows(pixels, button.withSizeKeepingCentre(4, 4), colour("qorwindow_errorbackground"), 10));
    // The mark is thin and smoothed: a light pixel inside the circle.
    EXPECT_TRUE(shows(pixels, button.reduced(3), colour("qorwindow_errortext"), 90)) << "the \"!\"";
    const juce::Rectangle<int> band = in_window(mark->getBand());
    // Looks for the band's grey line in the left half of its top pixel row. The editor's
    // background of 250 is 21 away from 229, beyond the tolerance of 12, so it cannot pass for the
    // line.
    EXPECT_TRUE(shows(pixels, band.withHeight(1).withTrimmedRight(band.getWidth() / 2), juce::Colour(229, 229, 229), 12));
    // A click on the mark hides the band's message and lines.
    harness.click(button.getCentre().toFloat());
    harness.paint_now();
    EXPECT_FALSE(mark->getButton().isMessageShown());
    // Takes a new picture, since the earlier one predates the click, and searches the same strip,
    // measured while the message was shown.
    EXPECT_FALSE(shows(harness.pixels(), band.withHeight(1).withTrimmedRight(band.getWidth() / 2),
                       juce::Colour(229, 229, 229), 3));
}

} // namespace
