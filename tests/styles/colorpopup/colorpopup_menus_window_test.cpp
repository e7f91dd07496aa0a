// The colour pop-up's menus on the display, opened as a user opens them (a
// press in a click area, through the holder window's peer) and chosen from
// with the keys a user presses in the menu window: the variation, the fill
// mode, copy and paste through the clipboard, and the palette. Each shows
// below its click area, and what it chose is seen in the pop-up's pixels.
#include "styles/colorpopup/colorpopup_window_fixture.h"
#include "support/menu_driver.h"

#include "platform/x11/system_clipboard.h"

#include "qor/live.h"

#include <algorithm>
#include <vector>

namespace qor::test {
namespace {

const int kDown = juce::KeyPress::downKey;
const int kReturn = juce::KeyPress::returnKey;

class ColorPopupMenusShown : public ColorPopupWindow {
protected:
    // A press in the click area at (x, y, width, height) of the pop-up's
    // patcher opens its menu; the keys are pressed in the menu's window.
    // Where the menu window stood, in screen pixels.
    juce::Rectangle<int> choose(juce::Rectangle<float> area, std::vector<int> keys) {
        juce::Rectangle<int> menu_bounds;
        with_menu(
            [&] {
                click(area.getCentre());
                return 0;
            },
            [&](juce::Component &menu) {
                menu_bounds = menu.getScreenBounds();
                for (int key : keys)
                    menu.getPeer()->handleKeyPress(juce::KeyPress(key));
            });
        return menu_bounds;
    }

    // The menu opens under its click area, at its left edge.
    void expect_below(const juce::Rectangle<int> &menu, juce::Rectangle<float> area) {
        const juce::Point<int> corner = holder->getScreenPosition();
        EXPECT_NEAR(menu.getY(), corner.y + area.getBottom(), 12) << "below the click area";
        EXPECT_NEAR(menu.getX(), corner.x + area.getX(), 12) << "at its left edge";
    }

    bool start(bool gradient, qlong flags) {
        if (!open_well(gradient))
            return false;
        if (!use_widget_externals()) {
            skipped = true;
            return false;
        }
        popup = show_under_well(flags);
        EXPECT_NE(popup, nullptr);
        return popup != nullptr;
    }

    t_colorpopup *popup = nullptr;
};

#define START_OR_SKIP(gradient, flags)                                                                       \
    if (!start(gradient, flags)) {                                                                           \
        if (skipped)                                                                                         \
            GTEST_SKIP() << "no display, or stand-ins hold the widget names in this process";                \
        return;                                                                                              \
    }

TEST_F(ColorPopupMenusShown, TheVariationMenuSetsTheRowsTransformAndTheRowShowsIt) {
    START_OR_SKIP(false, 0);
    // The well is green; "mix with black" darkens the row's last cell toward
    // black, "mix with white" (the second name) lightens it.
    const juce::Rectangle<float> title{3, 94, 122, 14};
    const juce::Point<int> last_cell{3 + 198 * 9 / 10, 114 + 15};
    EXPECT_TRUE(looks_like(shown().getPixelAt(last_cell.x, last_cell.y), {0, 0.4, 0, 1}));

    expect_below(choose(title, {kDown, kDown, kReturn}), title);
    EXPECT_EQ(object_attr_getsym(popup->box[CP_VARIATION], gensym("transform")), gensym("mix with white"));
    EXPECT_EQ(text_in(popup->box[CP_VARIATION_TITLE]), "mix with white  \xE2\x96\xBE");
    const juce::Image after = shown();
    EXPECT_TRUE(looks_like(after.getPixelAt(last_cell.x, last_cell.y), {0.6, 1, 0.6, 1}))
        << after.getPixelAt(last_cell.x, last_cell.y).toDisplayString(true);

    // A dismissed menu changes nothing.
    choose(title, {juce::KeyPress::escapeKey});
    EXPECT_EQ(object_attr_getsym(popup->box[CP_VARIATION], gensym("transform")), gensym("mix with white"));
}

TEST_F(ColorPopupMenusShown, TheFillModeMenuSwitchesToAGradientWhosePreviewIsShown) {
    START_OR_SKIP(true, 8);
    const double d = 26; // gradient-capable, no legend
    const juce::Rectangle<float> mode{3, 7, 93, 20};
    for (colorpopup_role icon : {CP_ICON_COLOR1, CP_ICON_COLOR2, CP_ICON_SETTINGS})
        EXPECT_TRUE(jbox_get_hidden(popup->box[icon])) << "no icons for a solid colour";

    expect_below(choose(mode, {kDown, kDown, kReturn}), mode);
    EXPECT_EQ(object_attr_getchar(well, gensym("filltype")), 1) << "the well holds a gradient";
    EXPECT_EQ(text_in(popup->box[CP_FILLMODE]), "Gradient  \xE2\x96\xBE");
    for (colorpopup_role icon : {CP_ICON_COLOR1, CP_ICON_COLOR2, CP_ICON_SETTINGS})
        EXPECT_FALSE(jbox_get_hidden(popup->box[icon]));
    EXPECT_TRUE(jbox_get_hidden(popup->box[CP_PREVIEW])) << "colour 1 is edited, not the geometry";

    // The pencil edits the geometry: the colour widgets go, and the
    // preview shows the well's gradient from red to blue.
    click({178 + 8.5f, 7 + 8.5f});
    ASSERT_EQ(popup->editedpart, 2);
    EXPECT_FALSE(jbox_get_hidden(popup->box[CP_PREVIEW]));
    EXPECT_TRUE(jbox_get_hidden(popup->box[CP_GRID]));
    EXPECT_EQ(text_in(popup->box[CP_ANGLE]).rfind("Angle: ", 0), 0u) << text_in(popup->box[CP_ANGLE]);
    const juce::Image preview = shown();
    ASSERT_TRUE(preview.isValid()) << harness.failure();
    // Every painted point mixes red and blue, and the mix changes across it.
    int reddest = 0, bluest = 255, mixes = 0;
    for (int i = 1; i < 10; i++)
        for (int j = 1; j < 10; j++) {
            const juce::Colour c = preview.getPixelAt(int(3 + 198 * i / 10.), int(3 + d + 198 * j / 10.));
            if (c.getGreen() > 40)
                continue; // the preview's own marks
            mixes++;
            EXPECT_NEAR(c.getRed() + c.getBlue(), 255, 12) << c.toDisplayString(true);
            reddest = std::max(reddest, int(c.getRed()));
            bluest = std::min(bluest, int(c.getRed()));
        }
    EXPECT_GT(mixes, 40) << "the preview is painted";
    EXPECT_GT(reddest - bluest, 60) << "from red toward blue";

    // "Color Fill" (the first item) hides the icons and the preview again.
    choose(mode, {kDown, kReturn});
    EXPECT_EQ(object_attr_getchar(well, gensym("filltype")), 0);
    for (colorpopup_role box : {CP_ICON_COLOR1, CP_ICON_COLOR2, CP_ICON_SETTINGS, CP_PREVIEW})
        EXPECT_TRUE(jbox_get_hidden(popup->box[box]));
}

TEST_F(ColorPopupMenusShown, ColoursAreCopiedAsTextAndPastedBack) {
    START_OR_SKIP(false, 0);
    const juce::Rectangle<float> hex{172, 92, 26, 14};

    expect_below(choose(hex, {kDown, kReturn}), hex);
    EXPECT_EQ(qor::platform::clipboard_text(), "00FF00") << "the hex value of green";
    choose(hex, {kDown, kDown, kReturn});
    EXPECT_EQ(qor::platform::clipboard_text(), "0.000 1.000 0.000 1.000");

    // "Paste" (after the separator) reads text a user copied elsewhere.
    qor::platform::clipboard_settext("0.2 0.4 0.6", 11);
    choose(hex, {kDown, kDown, kDown, kReturn});
    const jrgba pasted = well_color();
    EXPECT_NEAR(pasted.red, 0.2, 1e-6);
    EXPECT_NEAR(pasted.green, 0.4, 1e-6);
    EXPECT_NEAR(pasted.blue, 0.6, 1e-6);
    EXPECT_NEAR(pasted.alpha, 1, 1e-6);
    // The well shows it in its window, in the middle of its disc.
    ASSERT_TRUE(harness.paint_now()) << harness.failure();
    const juce::Point<float> middle = harness.window_point(50, 50);
    EXPECT_TRUE(looks_like(harness.pixels().getPixelAt(int(middle.x), int(middle.y)), {0.2, 0.4, 0.6, 1}));

    // Copied back as hex, the pasted colour reads the same.
    choose(hex, {kDown, kReturn});
    EXPECT_EQ(qor::platform::clipboard_text(), "336699");
}

TEST_F(ColorPopupMenusShown, ThePaletteMenuSwitchesTheGridsPalette) {
    START_OR_SKIP(false, 0);
    const juce::Rectangle<float> name{45, 224, 118, 14};
    // The list: the three user palettes, then the built-in ones.
    expect_below(choose(name, {kDown, kDown, kDown, kDown, kReturn}), name);
    EXPECT_EQ(colorpopup_currentpalettename(), gensym("Rira Colors 1"));
    EXPECT_EQ(text_in(popup->box[CP_PALETTE_NAME]), "Rira Colors 1  \xE2\x96\xBE");

    // The grid (3, 164, 198, 58; 3 rows of 10) shows the host's colours.
    const juce::Image grid = shown();
    ASSERT_TRUE(grid.isValid()) << harness.failure();
    for (int cell : {0, 7, 12, 29}) {
        jrgba want{};
        live_default_color_rgba(&want, cell);
        const int px = int(3 + (cell % 10 + 0.5) * 19.8), py = int(164 + (cell / 10 + 0.5) * 58 / 3.);
        EXPECT_TRUE(looks_like(grid.getPixelAt(px, py), want))
            << "cell " << cell << ": " << grid.getPixelAt(px, py).toDisplayString(true);
    }
}

} // namespace
} // namespace qor::test
