// The lesson browser in a document's real window on the test's own X
// server: the view's "lessonbrowser" command shows the sidebar with a
// header and squares per level, the topic menu and a row per lesson in
// the row colours; the pointer over a square shows its bubble; a click on
// a row shows its lesson, whose work patcher opens; the command again
// closes the sidebar; a browser freed while its bubble shows deletes it. It lives with the window tests, which run before
// anything else in the process speaks to a display.
#include "docs/lessons/lesson.h"
#include "docs/lessons/lesson_browser.h"
#include "docs/lessons/lesson_list.h"
#include "docs/lessons/lesson_window.h"

#include "browser/calendar/calendar.h"
#include "files/files_entries.h"
#include "patcherview/view/patcherview_object.h"
#include "support/application_scope.h"
#include "support/document_window_harness.h"
#include "support/temp_folder.h"
#include "support/test_theme.h"
#include "support/window_settle.h"
#include "windows/wind/qor_top_level_window.h"

#include "qor/attr.h"
#include "qor/attrprops.h"
#include "qor/jbox.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/patcherview.h"
#include "qor/path.h"
#include "qor/preferences.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using qor::test::DocumentWindowHarness;
using qor::test::ThemeColour;

const ThemeColour kTheme[] = {
    {"lessonbrowser_row1_background", 250, 240, 200}, {"lessonbrowser_row2_background", 200, 230, 250},
    {"patcherbrowser_results_textcolor", 20, 20, 20},  {"lesson_todo", 90, 90, 90},
    {"toolbar_background_inactive", 250, 250, 250},    {"browser_background", 255, 255, 255},
};

std::string lesson(const char *title, const char *level, int sequence) {
    return std::string("{ \"metadata\": { \"title\": \"") + title + "\", \"level\": \"" + level +
           "\", \"sequence\": " + std::to_string(sequence) +
           ", \"topics\": [ \"basics\" ] }, \"files\": { \"start_patcher\": \"start.qorpat\" },"
           " \"steps\": [ { \"start\": 0, \"description\": \"one\" } ] }";
}

const char *kPatcher = "{ \"patcher\" : { \"fileversion\" : 1, \"rect\" : [ 60.0, 50.0, 600.0, 620.0 ],\n"
                       "  \"boxes\" : [ ], \"lines\" : [ ] } }\n";

class DocumentWindowLessons : public ::testing::Test {
protected:
    void SetUp() override {
        if (harness.no_display())
            GTEST_SKIP() << harness.failure();
        ASSERT_TRUE(harness.ready()) << harness.failure();
        ASSERT_NE(application.app(), nullptr);
        qor::test::install_theme(kTheme);
        if (!simpleprefs_dictionary())
            simpleprefs_init();
        lessonbrowser_initclass();
        lessonwindow_initclass();
        qor::calendar::reset();
        folder.put("start.qorpat", kPatcher);
        folder.put("first.qorlesson", lesson("First Steps", "intro", 1));
        folder.put("second.qorlesson", lesson("Second Steps", "intro", 2));
        folder.put("doc.qorpat", kPatcher);
        int16_t path = 0;
        ASSERT_EQ(path_frompathname((folder.dir + "/").c_str(), &path, nullptr), QERR_NONE);
        lessonbrowserglobal_cleanup();
        lessonbrowser_getknownlessons();
        lesson_checkfolder(path);
        ASSERT_EQ(qor::lessonbrowser_catalogue().size(), 2u);
        ASSERT_TRUE(harness.open(folder.full("doc.qorpat"))) << harness.failure();
        object_attr_setobj(application.app(), gensym("activewindow"), harness.window_object());
    }
    void TearDown() override {
        for (_lesson *x : qor::lessonbrowser_catalogue())
            if (x->workpatcher)
                object_free(x->workpatcher);
        lessonbrowserglobal_cleanup();
        qor::calendar::reset();
    }
    void command(const char *name) {
        // As the menu sends it.
        object_handlecommand(harness.view(), gensym(name), nullptr, nullptr, nullptr);
        qor::test::settle_windows();
        ASSERT_TRUE(harness.paint_now()) << harness.failure();
    }
    _lessonbrowser *browser() {
        return reinterpret_cast<_lessonbrowser *>(qor::lessonbrowser_of(harness.view()));
    }
    // A component's point in the window's pixels.
    juce::Point<float> in_window(juce::Component &c, juce::Point<int> at) {
        const juce::Point<int> screen = c.localPointToGlobal(at);
        return (screen - harness.window()->getScreenPosition()).toFloat();
    }
    int pixels_of(const juce::Image &image, const char *name, juce::Rectangle<int> area) {
        const juce::Colour want = qor::test::theme_colour_in(kTheme, name);
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += qor::test::near(image.getPixelAt(x, y), want, 3) ? 1 : 0;
        return n;
    }

    DocumentWindowHarness harness;
    qor::test::ApplicationScope application;
    qor::test::TempFolder folder{"qor_lesson_browser_window"};
};

TEST_F(DocumentWindowLessons, TheSidebarShowsLevelsTopicsAndRowsAndARowClickShowsItsLesson) {
    command("lessonbrowser");
    _lessonbrowser *b = browser();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(object_attr_getlong(harness.view(), gensym("patcherdraweropen")), 1);
    EXPECT_TRUE(qor::lessonbrowser_shown(harness.view()));
    auto *list = reinterpret_cast<_lessonlist *>(b->listbox);
    ASSERT_NE(list->component, nullptr);
    ASSERT_TRUE(list->component->isShowing());
    EXPECT_FALSE(object_attr_getchar(b->topicmenu, gensym("hidden")));

    // Two rows, the first in one colour and the second in the other.
    // The window grows by the drawer's width.
    ASSERT_TRUE(qor::test::pump_until([&] { return harness.window()->getWidth() >= 600 + 300; }, 5000));
    qor::test::settle_windows();
    ASSERT_TRUE(harness.paint_now());
    juce::Image image = harness.pixels();
    ASSERT_TRUE(image.isValid());
    const juce::Point<float> row0 = in_window(*list->component, {10, 50});
    const juce::Point<float> row1 = in_window(*list->component, {10, 150});
    const auto band = [](juce::Point<float> p) { return juce::Rectangle<int>(int(p.x), int(p.y) - 5, 60, 10); };
    EXPECT_GT(pixels_of(image, "lessonbrowser_row2_background", band(row0)), 400);
    EXPECT_GT(pixels_of(image, "lessonbrowser_row1_background", band(row1)), 400);

    // The pointer over the second square of the intro bar shows its bubble.
    qrect bar{};
    jbox_get_patching_rect(b->lists->levels[0].bar, &bar);
    double sx = 0, sy = 0;
    ASSERT_EQ(patcherview_canvas_to_screen(b->view, bar.x + 21 + 8, bar.y + 8, &sx, &sy), QERR_NONE);
    const juce::Point<float> square =
        (juce::Point<int>(int(sx), int(sy)) - harness.window()->getScreenPosition()).toFloat();
    harness.move(square.translated(-30, 0));
    harness.move(square);
    qor::test::settle_windows();
    juce::Component *bubble = qor::lessonbrowser_bubble(b);
    ASSERT_NE(bubble, nullptr);
    EXPECT_TRUE(bubble->isVisible());
    EXPECT_EQ(bubble->getWidth() >= 130, true);

    // A click on the second row shows that lesson in its work patcher.
    _lesson *second = qor::lessonbrowser_filtered(&b->ob)->at(1);
    EXPECT_EQ(second->title, gensym("Second Steps"));
    harness.move(row1.translated(40, 0));
    harness.click(row1.translated(40, 0));
    qor::test::settle_windows();
    ASSERT_NE(second->workpatcher, nullptr);
    EXPECT_EQ(qor::lessonbrowser_filtered(&b->ob)->at(0)->workpatcher, nullptr);

    // The command again closes the sidebar.
    harness.aim(nullptr);
    command("lessonbrowser");
    EXPECT_EQ(object_attr_getlong(harness.view(), gensym("patcherdraweropen")), 0);
    EXPECT_FALSE(qor::lessonbrowser_shown(harness.view()));
}

TEST_F(DocumentWindowLessons, ABrowserFreedWhileItsBubbleShowsDeletesTheBubble) {
    command("lessonbrowser");
    _lessonbrowser *b = browser();
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(qor::test::pump_until([&] { return harness.window()->getWidth() >= 600 + 300; }, 5000));
    qrect bar{};
    jbox_get_patching_rect(b->lists->levels[0].bar, &bar);
    double sx = 0, sy = 0;
    ASSERT_EQ(patcherview_canvas_to_screen(b->view, bar.x + 8, bar.y + 8, &sx, &sy), QERR_NONE);
    const juce::Point<float> square =
        (juce::Point<int>(int(sx), int(sy)) - harness.window()->getScreenPosition()).toFloat();
    harness.move(square.translated(0, -20));
    harness.move(square);
    qor::test::settle_windows();
    juce::Component::SafePointer<juce::Component> alive(qor::lessonbrowser_bubble(b));
    ASSERT_NE(alive.getComponent(), nullptr);
    // Its timer never fires for a browser that is gone.
    object_free(&b->ob);
    EXPECT_EQ(qor::lessonbrowser_of(harness.view()), nullptr);
    EXPECT_EQ(alive.getComponent(), nullptr);
}

} // namespace

