// A search row in the stand-alone console window on the test's own X
// server: added by its command, set through its two menus to one object
// (keys pressed in the menus' own windows), the viewer showing only that
// object's rows below the row, and the row gone after a click on its
// minus button, the viewer back at the top.
#include "searchrow_support.h"

#include "dataview/console/qor_window_event_viewer_model.h"
#include "dataview/console/qorviewerbox.h"
#include "dataview/console/qorwindowcontroller.h"
#include "support/document_window_harness.h"
#include "support/menu_driver.h"
#include "support/test_theme.h"
#include "support/window_settle.h"
#include "windows/wind/qor_top_level_window.h"

#include "qor/jbox.h"
#include "qor/post.h"

#include <initializer_list>

namespace qor::test {
namespace {

const ThemeColour row_theme[] = {
    {"inspector_background", 40, 90, 140},
    {"refbar_stripe2", 235, 235, 235},
    {"qorwindow_posttext", 250, 200, 40},
    {"qorwindow_postobject", 60, 60, 60},
    {"qorwindow_selection_background", 180, 200, 250},
};

qrect rect_of(object *box) {
    qrect r{};
    jbox_get_patching_rect(box, &r);
    return r;
}

TEST(SearchRowWindow, ARowSetToAnObjectThroughItsMenusFiltersTheViewerUntilItsMinusIsClicked) {
    DocumentWindowHarness harness;
    if (harness.no_display())
        GTEST_SKIP() << harness.failure();
    ASSERT_TRUE(harness.ready()) << harness.failure();
    install_theme(row_theme);
    qorwindow_initclass();
    qorwindow *console = qorwindow_get();
    ASSERT_NE(console, nullptr);
    drain_console();
    qorwindow_clear(console);
    searchrow_box_classes();

    Poster *alpha = make_poster("sr_alpha");
    Poster *beta = make_poster("sr_beta");
    for (Poster *p : {alpha, beta, alpha})
        object_poststring(&p->ob, 0, POST_FLAGS_FORMATTED, p == alpha ? "from alpha" : "from beta");
    drain_console();

    ConsolePlaceKept place;
    qorwindowcontroller_showstandalone();
    qorwindowcontroller *controller = qorwindowcontroller_getstandalone();
    ASSERT_NE(controller, nullptr);
    ASSERT_TRUE(harness.adopt(qorwindowcontroller_getwind(controller))) << harness.failure();
    harness.window()->setTopLeftPosition(0, 0);
    QorWindowEventViewerModel &model = *controller->viewerbox->model;
    ASSERT_EQ(model.getNumRows(), 3);

    object_method(controller, gensym("addsearchrow"));
    searchrow *row = controller->searchrows;
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(rect_of(&controller->viewerbox->b.b_ob).y, 30);
    ASSERT_TRUE(harness.paint_now()) << harness.failure();

    auto centre = [&](object *box) {
        const qrect r = rect_of(box);
        return harness.window_point(r.x + r.width / 2, r.y + r.height / 2);
    };
    auto choose = [&](object *screen, std::initializer_list<int> keys) {
        with_menu(
            [&] {
                harness.click(centre(screen));
                return 0;
            },
            [keys](juce::Component &menu) {
                for (int key : keys)
                    menu.getPeer()->handleKeyPress(juce::KeyPress(key));
            });
    };
    const int down = juce::KeyPress::downKey, enter = juce::KeyPress::returnKey;
    // One menu at a time: while another is up, a press opens none.
    controller->menushowing = 1;
    harness.click(centre(row->criterionscreen));
    EXPECT_EQ(open_menu_window(), nullptr);
    EXPECT_EQ(row->criterion, SEARCHROW_CLASS);
    controller->menushowing = 0;
    // Class, Patcher, Object: the third.
    choose(row->criterionscreen, {down, down, down, enter});
    EXPECT_EQ(row->criterion, SEARCHROW_OBJECT);
    EXPECT_EQ(shown_text(row->criterionlabel), "Object" + arrow());
    EXPECT_EQ(controller->menushowing, 0);
    // Any, then the posters in the order they first posted: alpha.
    choose(row->valuescreen, {down, down, enter});
    ASSERT_EQ(atom_gettype(&row->value), ATOM_OBJ);
    EXPECT_EQ(atom_getobj(&row->value), &alpha->ob);
    EXPECT_EQ(shown_text(row->valuelabel), "sr_alpha" + arrow());
    ASSERT_EQ(model.getNumRows(), 2);
    EXPECT_STREQ(model.getRow(0)->text, "from alpha");
    EXPECT_STREQ(model.getRow(1)->text, "from alpha");

    // What the user sees: the row's panel in its theme colour across the
    // top, and its minus icon drawn in the console's text colour.
    ASSERT_TRUE(harness.paint_now()) << harness.failure();
    const qrect minus = rect_of(row->minusicon);
    auto icon_shows = [&](const juce::Image &image) {
        const juce::Colour ink = theme_colour_in(row_theme, "qorwindow_posttext");
        for (double y = minus.y; y < minus.y + minus.height; y++)
            for (double x = minus.x; x < minus.x + minus.width; x++) {
                const auto at = harness.window_point(x + 0.5, y + 0.5).toInt();
                if (near_rgb(image.getPixelAt(at.x, at.y), ink, 6))
                    return true;
            }
        return false;
    };
    juce::Image image = harness.pixels();
    ASSERT_TRUE(image.isValid());
    const auto gap = harness.window_point(minus.x - 3, 2).toInt();
    EXPECT_TRUE(near_rgb(image.getPixelAt(gap.x, gap.y), theme_colour_in(row_theme, "inspector_background"), 3))
        << image.getPixelAt(gap.x, gap.y).toDisplayString(true);
    EXPECT_TRUE(icon_shows(image));

    // The minus: the row goes once its click is over, the viewer moves up
    // and shows every row again.
    harness.click(centre(row->minusscreen));
    EXPECT_TRUE(pump_until([&] {
        drain_console();
        return controller->searchrows == nullptr;
    }));
    EXPECT_EQ(rect_of(&controller->viewerbox->b.b_ob).y, 0);
    EXPECT_EQ(model.getNumRows(), 3);
    // The boxes' redraws arrive through the main queue: waited for.
    EXPECT_TRUE(pump_until([&] {
        drain_console();
        return harness.paint_now() && !icon_shows(harness.pixels());
    })) << "the minus icon is gone from the window";

    qorwindowcontroller_shutdown();
    object_free(alpha);
    object_free(beta);
}

} // namespace
} // namespace qor::test
