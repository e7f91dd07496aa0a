// The colour pop-up with the program's own widget externals: shown under a
// colour well, it holds "sw2" ... "sw5" loaded from the search path; the
// hue strip shows the hues, a drag in it (events through the box
// component) recolours the well, and the saturation area then offers that
// hue.
#include "styles/colorpopup/colorpopup_window_fixture.h"

#include <cmath>

namespace qor::test {
namespace {

// The hue strip's own colour rule: hue h at full saturation, value v.
jrgba hsv(double h, double s, double v) {
    const double r = std::fmod(h, 1.) * 6;
    const int i = int(std::floor(r));
    const double f = r - i, p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (i % 6) {
    case 0: return {v, t, p, 1};
    case 1: return {q, v, p, 1};
    case 2: return {p, v, t, 1};
    case 3: return {p, q, v, 1};
    case 4: return {t, p, v, 1};
    default: return {v, p, q, 1};
    }
}

void expect_color(const jrgba &got, const jrgba &want, double tolerance, const char *what) {
    EXPECT_NEAR(got.red, want.red, tolerance) << what;
    EXPECT_NEAR(got.green, want.green, tolerance) << what;
    EXPECT_NEAR(got.blue, want.blue, tolerance) << what;
    EXPECT_NEAR(got.alpha, want.alpha, 1e-9) << what;
}

class ColorPopupWidgets : public ColorPopupWindow {};

TEST_F(ColorPopupWidgets, TheExternalsArePlacedAndAHueDragRecoloursTheWell) {
    if (!open_well()) {
        if (skipped)
            GTEST_SKIP() << harness.failure();
        return;
    }
    if (!use_widget_externals())
        GTEST_SKIP() << "stand-ins hold the widget names in this process; run the test alone";
    t_colorpopup *x = show_under_well(0);
    ASSERT_NE(x, nullptr) << "the pop-up and its window are up";

    const struct {
        colorpopup_role role;
        const char *name;
    } widgets[] = {{CP_HUE, "sw2"}, {CP_SATURATION, "sw3"}, {CP_VARIATION, "sw4"}, {CP_GRID, "sw5"}};
    for (const auto &w : widgets) {
        object *box = x->box[w.role];
        ASSERT_NE(box, nullptr) << w.name;
        EXPECT_EQ(object_classname(box), gensym(w.name));
        EXPECT_EQ(class_getpath(object_class(box)), externals) << w.name << " comes from the externals folder";
        EXPECT_EQ(jbox_get_patcher(box), x->patcher) << w.name;
    }

    // The strip (30, 4, 171, 32 without a legend) paints 32 hues at value 0.9.
    const juce::Image before = shown();
    ASSERT_TRUE(before.isValid()) << harness.failure();
    for (int column : {0, 9, 17, 28}) {
        const int px = int(30 + (column + 0.5) * 171 / 32.), py = 20;
        EXPECT_TRUE(looks_like(before.getPixelAt(px, py), hsv((column + 0.5) / 32, 1, 0.9)))
            << "column " << column << ": " << before.getPixelAt(px, py).toDisplayString(true);
    }

    // A drag along the strip: the hue under the pointer reaches the well
    // through the saturation area, the variation row and the grid.
    press({30 + 171 * 0.1f, 20});
    drag({30 + 171 * 0.3f, 20});
    drag({30 + 171 * 0.55f, 20});
    release({30 + 171 * 0.55f, 20});
    const jrgba dragged = hsv(0.55, 1, 0.9);
    expect_color(well_color(), dragged, 0.01, "the well takes the hue at the end of the drag");
    expect_color(x->color, dragged, 0.01, "and so does the pop-up");

    // The saturation area (3, 38, 198, 54) now offers that hue: its top
    // right is the hue at full strength, and a click in it recolours the
    // well with that hue, half saturated, three quarters bright.
    const juce::Image after = shown();
    ASSERT_TRUE(after.isValid()) << harness.failure();
    EXPECT_TRUE(looks_like(after.getPixelAt(3 + 198 - 3, 38 + 1), hsv(0.55, 31.5 / 32, 1 - 0.5 / 16), 4))
        << after.getPixelAt(3 + 198 - 3, 38 + 1).toDisplayString(true);
    click({3 + 99, 38 + 13.5f});
    expect_color(well_color(), hsv(0.55, 0.5, 0.75), 0.01, "a click in the area keeps the hue");
}

} // namespace
} // namespace qor::test
