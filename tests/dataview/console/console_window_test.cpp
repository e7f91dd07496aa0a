// The console window on the test's own X server: shown at the saved
// rectangle, it fills with rows posted from several threads, in the theme's
// colours, badge included.
#include "console_support.h"

#include "dataview/console/event_viewer_component.h"
#include "dataview/console/qor_window_event_viewer_model.h"
#include "dataview/console/qorviewerbox.h"
#include "patcher/patchers/patcher_object.h"
#include "windows/wind/jwind.h"
#include "windows/wind/qor_top_level_window.h"
#include "dataview/console/qorwindowcontroller.h"
#include "support/test_theme.h"
#include "support/window_grab.h"
#include "support/window_settle.h"
#include "qor/post.h"

#include <thread>

namespace qor::test {
namespace {

const ThemeColour console_theme[] = {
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
    WindowGrab grab;
    if (!grab.ready())
        GTEST_SKIP() << grab.failure();
    install_theme(console_theme);
    qorwindow_initclass();
    qorwindow *console = qorwindow_get();
    ASSERT_NE(console, nullptr);
    qorwindow_clear(console);

    jpatcher_initclass();
    qorwindowcontroller_showstandalone();
    qorwindowcontroller *controller = qorwindowcontroller_getstandalone();
    ASSERT_NE(controller, nullptr);
    auto *wind = reinterpret_cast<t_jwind *>(qorwindowcontroller_getwind(controller));
    ASSERT_NE(wind, nullptr);
    ASSERT_NE(wind->w_window, nullptr);
    juce::Component *window = wind->w_window;
    qorviewerbox *box = controller->viewerbox;
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(pump_until([&] { return box->component != nullptr; }));
    QorWindowEventViewerModel &model = *box->model;
    EventViewerComponent &viewer = *box->component;
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->getBounds().getPosition(), juce::Point<int>(730, 100));
    EXPECT_EQ(window->getBounds().getWidth(), 575);
    // The test's screen is 1024 wide: the window comes fully onto it to be read.
    window->setTopLeftPosition(0, 0);

    Poster *watch = make_poster("console_window_poster");
    watch->info_value = 7;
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
    ASSERT_TRUE(pump_until([&] { return model.getCachedNumRows() == 15; }));

    // Show only one error and one badged row at the top, to read pixels.
    model.setTextFilter("row 0");
    model.filterChanged();
    viewer.refresh();
    ASSERT_TRUE(grab.paint_now(*window));
    const juce::Image image = grab.pixels_of(*window);
    ASSERT_TRUE(image.isValid());
    const auto *peer = window->getPeer();
    ASSERT_NE(peer, nullptr);
    const int lineHeight = viewer.getLineHeightForFontHeight();
    // Rows in posting order: which comes first depends on the threads.
    int errorRow = -1, badgeRow = -1;
    for (int r = 0; r < model.getNumRows(); ++r) {
        if (model.getRow(r)->kind == POST_KIND_ERROR)
            errorRow = r;
        if (model.getBadgeForRow(r) == 7)
            badgeRow = r;
    }
    ASSERT_GE(errorRow, 0);
    ASSERT_GE(badgeRow, 0);
    const juce::Point<int> content =
        window->getLocalPoint(&viewer, juce::Point<int>());
    const juce::Colour error =
        image.getPixelAt(content.x + 300, content.y + errorRow * lineHeight + 2);
    const juce::Colour expected = theme_colour_in(
        console_theme, errorRow % 2 ? "qorwindow_errorbackground2" : "qorwindow_errorbackground");
    EXPECT_EQ(error.toDisplayString(false), expected.toDisplayString(false));
    const juce::Colour badge =
        image.getPixelAt(content.x + 10, content.y + badgeRow * lineHeight + lineHeight / 2);
    EXPECT_NEAR(badge.getRed(), 95, 3);
    EXPECT_NEAR(badge.getGreen(), 173, 3);
    EXPECT_NEAR(badge.getBlue(), 210, 3);
    qorwindowcontroller_shutdown();
    object_free(watch);
}

} // namespace
} // namespace qor::test
