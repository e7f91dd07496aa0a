// The colour pop-up on the display: shown under a colour well of a patcher
// window, its holder window floats at the place the pop-up computed and
// paints its background; a click through the holder's peer into a grid
// cell changes the well's colour; a click outside (the well's click screen
// telling the pop-up) frees it.
#include "styles/colorpopup/colorpopup_window_fixture.h"

#include "qor/patcherview.h"

namespace qor::test {
namespace {

// The stand-in widgets: what is tried here is the pop-up's window.
class ColorPopupAnchorWindow : public ColorPopupWindow {
protected:
    void SetUp() override {
        make_widget_classes();
        if (!open_well()) {
            if (skipped)
                GTEST_SKIP() << harness.failure();
            FAIL() << harness.failure();
        }
    }
};

TEST_F(ColorPopupAnchorWindow, ShownUnderTheWellAClickInTheGridColoursTheWellAndAClickOutsideFreesIt) {
    // The well's rectangle on the screen is the anchor.
    const juce::Point<int> screen =
        harness.window()->getScreenPosition() + harness.window_point(40, 40).roundToInt();
    t_colorpopup *x = show_under_well(0);
    ASSERT_NE(x, nullptr) << "the holder window is on the desktop";
    ASSERT_EQ(colorpopup_current(), x);
    PopupHolderWindow *w = holder;
    EXPECT_EQ(w->getBounds(), juce::Rectangle<int>(int(x->viewrect.x), int(x->viewrect.y), 204, 247));
    EXPECT_EQ(w->getY(), screen.y + 20) << "under the well";
    EXPECT_EQ(w->getX(), screen.x + 20 - 102) << "centred on it";

    // The background the user sees is the palette's theme colour.
    jrgba bg{0.9, 0.9, 0.9, 1}; // the pop-up's own when the theme names no such colour
    jcolor_getcolor(gensym("formatpalette_background"), &bg, nullptr);
    const juce::Image image = shown();
    ASSERT_TRUE(image.isValid()) << harness.failure();
    EXPECT_TRUE(looks_like(image.getPixelAt(100, 3), bg)) << image.getPixelAt(100, 3).toDisplayString(true);

    // A click in the grid's seventh column (x 3 + 6.5 × 19.8, y 164 + 29).
    click({3 + 6.5f * 19.8f, 193});
    const jrgba now = well_color();
    EXPECT_NEAR(now.red, 0.6, 1e-6) << "the well takes the cell's colour";
    EXPECT_NEAR(now.blue, 0.4, 1e-6);

    // A click outside: the well's click screen tells the pop-up.
    object_method(&x->ob, gensym("clickinscreen"));
    EXPECT_EQ(colorpopup_current(), nullptr);
    EXPECT_TRUE(pump_until([&] { return holder_window() == nullptr; })) << "its window goes with it";
}

// The well as a user meets it: it shows its colour, a click on it opens
// the pop-up under it, and a click elsewhere in the window closes it.
TEST_F(ColorPopupAnchorWindow, AClickOnTheWellOpensThePopUpAndAClickElsewhereClosesIt) {
    ASSERT_TRUE(harness.paint_now()) << harness.failure();
    const juce::Image before = harness.pixels();
    ASSERT_TRUE(before.isValid()) << harness.failure();
    // The swatch is a disc as high as the well, less 3 on each side.
    const juce::Point<float> middle = harness.window_point(50, 50);
    EXPECT_TRUE(looks_like(before.getPixelAt(int(middle.x), int(middle.y)), jrgba{0, 1, 0, 1}))
        << "the well shows its colour: " << before.getPixelAt(int(middle.x), int(middle.y)).toDisplayString(true);

    harness.click(middle);
    t_colorpopup *open = colorpopup_current();
    ASSERT_NE(open, nullptr) << "the click opened the pop-up";
    PopupHolderWindow *w = holder_window();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(pump_until([&] { return w->isShowing(); }));
    const juce::Point<int> well = harness.window()->getScreenPosition() + harness.window_point(40, 40).roundToInt();
    EXPECT_EQ(w->getY(), well.y + 20 + 4) << "under the well by its pop-up offset";

    // The window's click screen takes the next click and closes it.
    harness.click(harness.window_point(300, 200));
    EXPECT_EQ(colorpopup_current(), nullptr);
    EXPECT_TRUE(pump_until([&] { return holder_window() == nullptr; }));

    // A click on the well right after does not open it again: the click
    // that closes a pop-up over its well must not reopen it.
    harness.click(middle);
    EXPECT_EQ(colorpopup_current(), nullptr) << "within 500 ms of the close";
    // Later, the well opens it again.
    harness.wait(600);
    harness.click(middle);
    EXPECT_NE(colorpopup_current(), nullptr) << "a second click opens it again";
}

} // namespace
} // namespace qor::test
