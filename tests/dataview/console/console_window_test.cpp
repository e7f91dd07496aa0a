// The stand-alone console window on the test's own X server: the
// generated patcher's window at the saved rectangle, filled with rows
// posted from several threads, showing them in the theme's colours with
// the badge and the selection, and a double click on a row opening the
// poster's patcher.
#include "console_support.h"

#include "dataview/console/event_viewer_component.h"
#include "dataview/console/qor_window_event_viewer_model.h"
#include "dataview/console/qorviewerbox.h"
#include "dataview/console/qorwindowcontroller.h"
#include "support/document_window_harness.h"
#include "support/nobox_patcher.h"
#include "support/test_theme.h"
#include "windows/wind/jwind.h"
#include "windows/wind/qor_top_level_window.h"
#include "qor/attr.h"
#include "qor/dictionary.h"
#include "qor/obex.h"
#include "qor/patcher.h"
#include "qor/post.h"

#include <thread>

namespace qor::test {
namespace {

const ThemeColour console_theme[] = {
    {"inspector_background", 255, 255, 255},
    {"refbar_stripe2", 235, 235, 235},
    {"qorwindow_errorbackground", 250, 200, 200},
    {"qorwindow_errorbackground2", 240, 190, 190},
    {"qorwindow_errortext", 150, 0, 0},
    {"qorwindow_posttext", 10, 10, 10},
    {"qorwindow_postobject", 60, 60, 60},
    {"qorwindow_postobject_hilite", 0, 0, 200},
    {"qorwindow_warningbackground1", 250, 240, 200},
    {"qorwindow_warningbackground2", 240, 230, 190},
    {"qorwindow_warningtext", 120, 80, 0},
    {"qorwindow_bugtext", 100, 0, 100},
    {"qorwindow_selection_background", 180, 200, 250},
};

TEST(ConsoleWindow, ShowsRowsPostedFromSeveralThreads) {
    DocumentWindowHarness harness;
    if (harness.no_display())
        GTEST_SKIP() << harness.failure();
    ASSERT_TRUE(harness.ready()) << harness.failure();
    install_theme(console_theme);
    qorwindow_initclass();
    qorwindow *console = qorwindow_get();
    ASSERT_NE(console, nullptr);
    qorwindow_clear(console);

    qorwindowcontroller_showstandalone();
    qorwindowcontroller *controller = qorwindowcontroller_getstandalone();
    ASSERT_NE(controller, nullptr);
    ASSERT_TRUE(harness.adopt(qorwindowcontroller_getwind(controller))) << harness.failure();
    QorTopLevelWindow *window = harness.window();
    EXPECT_TRUE(window->isVisible());
    // The default place, 730 + 575, passes the test screen's right edge:
    // the console is moved in, its width kept.
    const juce::Rectangle<int> at = window->getBounds();
    const juce::Rectangle<int> screen = window->workAreaFor(at);
    EXPECT_EQ(at.getRight(), screen.getRight());
    EXPECT_NEAR(at.getY(), 100, 60);
    EXPECT_EQ(at.getWidth(), 575);
    qorviewerbox *box = controller->viewerbox;
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->component, nullptr);
    QorWindowEventViewerModel &model = *box->model;
    EventViewerComponent &viewer = *box->component;

    // The poster lives in a patcher of its own, which a double click opens.
    object *home = nobox_patcher(100, 100, 300, 200);
    ASSERT_NE(home, nullptr);
    Poster *watch = make_poster("console_window_poster");
    watch->info_value = 7;
    object_obex_store(watch, gensym("#P"), home);
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([t, watch] {
            for (int i = 0; i < 5; ++i) {
                const std::string text =
                    "thread " + std::to_string(t) + " row " + std::to_string(i);
                object_poststring(t == 0 ? &watch->ob : nullptr,
                                  t == 1 ? POST_KIND_ERROR : (t == 0 ? 4 : 0), 7, text.c_str());
            }
        });
    for (auto &thread : threads)
        thread.join();
    drain_console();
    ASSERT_EQ(model.getCachedNumRows(), 15);

    // One error and one badged row at the top, to read pixels: the text
    // as the toolbar's search field hands it to the console.
    object_method(controller, gensym("performsearch"), const_cast<char *>("row 0"));
    qorviewerbox_refresh(box);
    // Rows in posting order: which comes first depends on the threads.
    int errorRow = -1, badgeRow = -1;
    for (int r = 0; r < model.getNumRows(); ++r) {
        if (model.getRow(r)->kind == POST_KIND_ERROR)
            errorRow = r;
        if (model.getBadgeForRow(r) == 7)
            badgeRow = r;
    }
    ASSERT_EQ(model.getNumRows(), 3);
    ASSERT_GE(errorRow, 0);
    ASSERT_GE(badgeRow, 0);
    const int selectedRow = 3 - errorRow - badgeRow; // the plain post
    viewer.getListBox().selectRow(selectedRow);
    ASSERT_TRUE(harness.paint_now()) << harness.failure();
    const juce::Image image = harness.pixels();
    ASSERT_TRUE(image.isValid());
    const int line = viewer.getLineHeightForFontHeight();
    const juce::Point<int> origin = window->getLocalPoint(&viewer, juce::Point<int>());
    auto pixel = [&](int x, int row, int dy) {
        return image.getPixelAt(origin.x + x, origin.y + row * line + dy);
    };
    EXPECT_TRUE(near(pixel(300, errorRow, 2),
                     theme_colour_in(console_theme, errorRow % 2 ? "qorwindow_errorbackground2"
                                                                 : "qorwindow_errorbackground")));
    EXPECT_TRUE(near(pixel(10, badgeRow, line / 2), juce::Colour(95, 173, 210), 3));
    // Past the rows the stripes go on in the two background colours.
    EXPECT_TRUE(near(pixel(300, 3, 2), theme_colour_in(console_theme, "refbar_stripe2")));
    EXPECT_TRUE(near(pixel(300, 4, 2), theme_colour_in(console_theme, "inspector_background")));
    // The selected row shows the selection colour (brightened on odd rows,
    // at half alpha over the background while the list has no focus).
    const juce::Colour sel = pixel(300, selectedRow, 2);
    const juce::Colour selection = theme_colour_in(console_theme, "qorwindow_selection_background");
    const juce::Colour plain = theme_colour_in(
        console_theme, selectedRow % 2 ? "refbar_stripe2" : "inspector_background");
    EXPECT_FALSE(near(sel, plain, 4));
    EXPECT_LE(std::abs(int(sel.getBlue()) - int(selection.getBlue())), 12);
    EXPECT_LT(sel.getRed(), plain.getRed());

    // A double click on the poster's row opens its patcher's window.
    const qlong windows = jwind_getcount();
    const juce::Point<int> in_window = origin + juce::Point<int>(200, badgeRow * line + line / 2);
    const auto point = window->getLocalPoint(window, in_window).toFloat();
    harness.click(point);
    harness.click(point);
    EXPECT_EQ(jwind_getcount(), windows + 1);
    EXPECT_NE(jpatcher_get_firstview(home), nullptr);

    object_free(home);
    qorwindowcontroller_shutdown();
    object_free(watch);
}

// A font chosen in the font panel for the console (its client attributes,
// then "fontinfochanged", as the panel sends them) measures the rows again:
// their heights follow the size, in the window and in the saved font.
TEST(ConsoleWindow, AChosenFontMeasuresTheRowsAgain) {
    DocumentWindowHarness harness;
    if (harness.no_display())
        GTEST_SKIP() << harness.failure();
    ASSERT_TRUE(harness.ready()) << harness.failure();
    qorwindow_initclass();
    qorwindow *console = qorwindow_get();
    ASSERT_NE(console, nullptr);
    qorwindow_clear(console);
    symbol *before_name = qorwindow_fontname();
    const double before_size = qorwindow_fontsize();
    qorwindowcontroller_showstandalone();
    qorwindowcontroller *controller = qorwindowcontroller_getstandalone();
    ASSERT_NE(controller, nullptr);
    ASSERT_TRUE(harness.adopt(qorwindowcontroller_getwind(controller))) << harness.failure();
    object_poststring(nullptr, POST_KIND_POST, 7, "one");
    object_poststring(nullptr, POST_KIND_POST, 7, "two");
    drain_console();
    EventViewerComponent &viewer = *controller->viewerbox->component;
    IrregularListBox &list = viewer.getListBox();
    ASSERT_GE(list.getNumRows(), 2);
    EXPECT_EQ(object_attr_getfloat(&controller->ob, gensym("fontsize")), before_size)
        << "the panel opens on the console's font";
    const int small = list.getRowHeight(1);

    object_attr_setfloat(&controller->ob, gensym("fontsize"), before_size * 3);
    EXPECT_EQ(list.getRowHeight(1), small) << "the attribute alone changes nothing";
    object_method(&controller->ob, gensym("fontinfochanged"));
    EXPECT_GT(list.getRowHeight(1), small * 2);
    EXPECT_EQ(list.getLineHeight(), viewer.getLineHeightForFontHeight());
    EXPECT_EQ(qorwindow_fontsize(), before_size * 3);
    ASSERT_TRUE(harness.paint_now()) << harness.failure();

    // A size of 0 from the panel is no size: the font stays.
    const int large = list.getRowHeight(1);
    object_attr_setfloat(&controller->ob, gensym("fontsize"), 0);
    object_method(&controller->ob, gensym("fontinfochanged"));
    EXPECT_EQ(list.getRowHeight(1), large);

    qorwindowcontroller_setfont(nullptr, before_name, before_size);
    qorwindowcontroller_shutdown();
    qorwindow_clear(console);
}

// The place kept is the canvas's, the rectangle the window is made
// around: shown again it puts the window where it was, whatever stands
// above the canvas (toolbar, menu bar), time after time; moved by hand,
// the moved place is kept. A place now off the screen comes back inside.
TEST(ConsoleWindow, ComesBackWhereItWasLeft) {
    DocumentWindowHarness harness;
    if (harness.no_display())
        GTEST_SKIP() << harness.failure();
    ASSERT_TRUE(harness.ready()) << harness.failure();
    qorwindow_initclass();
    ConsolePlaceKept kept;
    auto saved = [] {
        double r[4];
        qorwindowcontroller_getrect(r);
        return juce::Rectangle<double>(r[0], r[1], r[2], r[3]).toNearestInt();
    };
    // Shows the console and answers its window's bounds; closing it as a
    // quit does keeps the place.
    auto show = [&]() -> juce::Rectangle<int> {
        qorwindowcontroller_showstandalone();
        qorwindowcontroller *controller = qorwindowcontroller_getstandalone();
        if (!controller || !harness.adopt(qorwindowcontroller_getwind(controller)))
            return {};
        return harness.window()->getBounds();
    };
    auto close = [] {
        object *app = gensym("qor")->thing;
        if (app)
            object_attr_setchar(app, gensym("quitting"), 1);
        object_free(qorwindowcontroller_getstandalonepatcher());
        drain_console();
        if (app)
            object_attr_setchar(app, gensym("quitting"), 0);
    };

    const double place[4] = {120, 140, 400, 300};
    qorwindowcontroller_setrect(place);
    const juce::Rectangle<int> first = show();
    ASSERT_FALSE(first.isEmpty()) << harness.failure();
    EXPECT_EQ(saved(), juce::Rectangle<int>(120, 140, 400, 300)) << "the canvas's own rectangle";
    EXPECT_EQ(first.getX(), 120);
    EXPECT_LE(first.getY(), 140) << "the window holds what stands above the canvas";
    for (int start = 0; start < 3; ++start) {
        close();
        EXPECT_EQ(saved(), juce::Rectangle<int>(120, 140, 400, 300)) << start;
        EXPECT_EQ(show(), first) << start;
    }

    harness.window()->setTopLeftPosition(first.getPosition() + juce::Point<int>(30, 20));
    EXPECT_EQ(saved(), juce::Rectangle<int>(150, 160, 400, 300));
    close();
    EXPECT_EQ(show(), first.translated(30, 20));

    close();
    const double gone[4] = {5000, 140, 400, 300};
    qorwindowcontroller_setrect(gone);
    const juce::Rectangle<int> back = show();
    const juce::Rectangle<int> screen = QorTopLevelWindow::workAreaFor(back);
    EXPECT_TRUE(screen.contains(back)) << back.toString() << " on " << screen.toString();
    EXPECT_EQ(back.getRight(), screen.getRight());

    close();
}

} // namespace
} // namespace qor::test
