// A made inspector window on the test's own X server: the generated
// patcher shown, with the tab bar across its top in the theme's tab
// colours, the chosen view highlighted, the line under it, and the rows
// of the inspected box striped in the theme's two row colours below.
#include "dataview/inspector/inspector_window.h"
#include "dataview/inspector/jinspector.h"
#include "dataview/table/jdataview_internal.h"
#include "objects/objects_entries.h"
#include "support/document_window_harness.h"
#include "support/nobox_patcher.h"
#include "support/test_theme.h"
#include "windows/wind/jwind.h"
#include "windows/wind/qor_top_level_window.h"

#include "qor/atom.h"
#include "qor/boxtext.h"
#include "qor/dictionary.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"

#include <set>

namespace qor::test {
namespace {

// The test installs this table and also looks up its expected pixels in it by name, so a changed
// value here needs no change in the checks.
const ThemeColour inspector_theme[] = {
    {"inspector_background", 250, 250, 250},
    {"refbar_stripe2", 225, 232, 240},
    {"inspector_selectedrow", 150, 180, 240},
    {"inspector_header_background", 200, 200, 200},
    {"inspector_headerline", 120, 120, 120},
    {"toolbar_enabled_off", 190, 190, 190},
    {"inspector_tab", 40, 110, 200},
    {"toolbar_disabled_active", 200, 40, 40},
    {"qorwindow_posttext", 10, 10, 10},
    {"inspector_disabled_text", 120, 120, 120},
};

TEST(InspectorWindowScreen, AMadeWindowShowsTheTabsTheLineAndTheRows) {
    DocumentWindowHarness harness;
    // A machine without a display skips the test; a display on which the harness does not get
    // ready fails it.
    if (harness.no_display())
        GTEST_SKIP() << harness.failure();
    ASSERT_TRUE(harness.ready()) << harness.failure();
    install_theme(inspector_theme);
    jinspector_initclass();
    tab_initclass();
    live_line_initclass();

    object *home = nobox_patcher(500, 500, 200, 200);
    ASSERT_NE(home, nullptr);
    // The inspected box lives in a patcher of its own, apart from the inspector's window.
    object *inspected = newobject_sprintf(home, "@qorclass live.line @patching_rect 0 0 100 2");
    ASSERT_NE(inspected, nullptr);
    const qrect r = {0, 0, 400, 300};
    object *p = inspector_makepatcher(nullptr, &r, gensym("standalone"));
    ASSERT_NE(p, nullptr);
    jrgba first{}, second{};
    // The inspector takes its row colours as values, so they are read from the theme, which has to
    // be installed by now.
    jcolor_getcolor(gensym("inspector_background"), &first, nullptr);
    jcolor_getcolor(gensym("refbar_stripe2"), &second, nullptr);
    atom a;
    atom_setobj(&a, inspected);
    jinspector *x = inspector_makeinspector(nullptr, p, 1, &a, &first, &second, 30, 1, 0, 0, 1);
    ASSERT_NE(x, nullptr);
    object *line = nullptr;
    object *tab = inspector_maketab(nullptr, p, x, &line, nullptr, 30);
    ASSERT_NE(tab, nullptr);
    ASSERT_NE(line, nullptr);
    atom all;
    // Tabs count from 0, so 3 is the last of the four and starts at three quarters of the width.
    atom_setlong(&all, 3);
    typedmess(tab, gensym("int"), 1, &all);
    // The window's controller hears the tab's choice and shows that view.
    object_method_long(x, gensym("selectview"), 3, nullptr);

    object_method(p, gensym("vis"));
    object *view = jpatcher_get_firstview(p);
    ASSERT_NE(view, nullptr);
    // The view that leads to the native window is looked up after "vis", which shows the patcher.
    ASSERT_TRUE(harness.adopt(jwind_findassoc(view))) << harness.failure();
    inspector_resized(p, x, nullptr, tab, line, 30);
    ASSERT_TRUE(harness.paint_now()) << harness.failure();
    const juce::Image image = harness.pixels();
    ASSERT_TRUE(image.isValid());
    // Takes patcher coordinates; floor picks the pixel that contains the converted point.
    auto pixel = [&](double px, double py) {
        const juce::Point<float> at = harness.window_point(px, py);
        return image.getPixelAt(int(std::floor(at.x)), int(std::floor(at.y)));
    };
    // The sample points follow the bar's real width: at 400 the chosen tab is read at x 303 and
    // the rows at x 360.
    qrect shown{};
    jbox_get_patching_rect(tab, &shown);
    const double w = shown.width;
    ASSERT_GT(w, 100);
    EXPECT_TRUE(near(pixel(3, 3), theme_colour_in(inspector_theme, "toolbar_enabled_off")));
    EXPECT_TRUE(near(pixel(w * 3 / 4 + 3, 3), theme_colour_in(inspector_theme, "inspector_tab")))
        << "the chosen view";
    // The line is 2 high from y 29, so y 30 falls inside it.
    EXPECT_TRUE(near(pixel(w / 2, 30), theme_colour_in(inspector_theme, "toolbar_disabled_active")));
    // Below the line, the rows in both row colours.
    std::set<juce::uint32> seen;
    // Starts below the line's end at 31 and reads one column downwards; the set keeps each colour
    // once, however many rows show it.
    for (int y = 34; y < 290; y++) {
        seen.insert(pixel(w - 40, y).getARGB());
    }
    auto has = [&](const char *name) {
        for (juce::uint32 c : seen)
            if (near(juce::Colour(c), theme_colour_in(inspector_theme, name)))
                return true;
        return false;
    };
    EXPECT_TRUE(has("inspector_background"));
    EXPECT_TRUE(has("refbar_stripe2"));
    // Stripe colours do not prove there is content, so the rows of all sections are counted too.
    qlong rows = 0;
    for (qlong i = 0; i < jdataview_numsections(x->dv); i++)
        rows += jdataview_section_getnumrows(x->dv, jdataview_getnthsection(x->dv, i));
    EXPECT_GT(rows, 0);
    // The inspector goes first, while the box it refers to still exists in home.
    object_free(p);
    object_free(home);
}

} // namespace
} // namespace qor::test
