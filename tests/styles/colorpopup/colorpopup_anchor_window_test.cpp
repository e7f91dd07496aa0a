// The colour pop-up on the display: shown under a colour well of a patcher
// window, its holder window floats at the place the pop-up computed and
// paints its background; a click through the holder's peer into a grid
// cell changes the well's colour; a click outside (the well's click screen
// telling the pop-up) frees it.
#include "styles/colorpopup/colorpopup_fixture.h"
#include "support/document_window_harness.h"
#include "support/temp_folder.h"
#include "support/window_settle.h"
#include "windows/wind/qor_top_level_window.h"

#include "qor/colors.h"
#include "qor/patcherview.h"
#include "windows/auxiliary/popup_holder_window.h"

#include <cmath>
#include <string>

namespace qor::test {
namespace {

const char *kDocument = R"({ "patcher" : { "fileversion" : 1, "classnamespace" : "box",
    "rect" : [ 60.0, 60.0, 400.0, 300.0 ], "locked" : 1,
    "boxes" : [ { "box" : { "id" : "obj-1", "qorclass" : "colorwell", "numinlets" : 1, "numoutlets" : 0,
        "color" : [ 0.0, 1.0, 0.0, 1.0 ], "patching_rect" : [ 40.0, 40.0, 40.0, 20.0 ] } } ],
    "lines" : [ ] } })";

PopupHolderWindow *holder_window() {
    auto &desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto *w = dynamic_cast<PopupHolderWindow *>(desktop.getComponent(i)))
            return w;
    return nullptr;
}

int byte(double v) { return int(std::lround(v * 255)); }

bool near(juce::Colour c, const jrgba &want, int tolerance = 3) {
    return std::abs(int(c.getRed()) - byte(want.red)) <= tolerance &&
           std::abs(int(c.getGreen()) - byte(want.green)) <= tolerance &&
           std::abs(int(c.getBlue()) - byte(want.blue)) <= tolerance;
}

class ColorPopupAnchorWindow : public testing::Test {
protected:
    void SetUp() override {
        if (harness.no_display())
            GTEST_SKIP() << harness.failure();
        ASSERT_TRUE(harness.ready()) << harness.failure();
        make_widget_classes();
        folder.put("well.qorpat", kDocument);
        ASSERT_TRUE(harness.open(folder.full("well.qorpat"))) << harness.failure();
        well = jpatcher_get_firstobject(harness.patcher());
        ASSERT_NE(well, nullptr);
        ASSERT_EQ(object_classname(well), gensym("colorwell"));
    }
    void TearDown() override {
        if (t_colorpopup *open = colorpopup_current())
            object_free(&open->ob);
    }

    // Pointer events through the holder window's own peer.
    void click_holder(PopupHolderWindow &w, juce::Point<float> at) {
        juce::ComponentPeer *peer = w.getPeer();
        ASSERT_NE(peer, nullptr);
        for (auto mods : {juce::ModifierKeys(), juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier),
                          juce::ModifierKeys()}) {
            harness.wait(20);
            peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                   juce::MouseInputSource::defaultPressure, 0.0f, harness.now());
        }
    }

    DocumentWindowHarness harness;
    TempFolder folder{"qor_colorpopup"};
    object *well = nullptr;
};

TEST_F(ColorPopupAnchorWindow, ShownUnderTheWellAClickInTheGridColoursTheWellAndAClickOutsideFreesIt) {
    // The well's rectangle on the screen is the anchor.
    const juce::Point<float> corner = harness.window_point(40, 40);
    const juce::Point<int> screen = harness.window()->getScreenPosition() + corner.roundToInt();
    atom a[3];
    atom_setobj(a, well);
    atom_setlong(a + 1, 0);
    atom_setlong(a + 2, 0);
    auto *popup = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("colorpopup"), 3, a));
    ASSERT_NE(popup, nullptr);
    atom show[6];
    atom_setobj(show, popup);
    atom_setobj(show + 1, harness.view());
    atom_setfloat(show + 2, screen.x);
    atom_setfloat(show + 3, screen.y);
    atom_setfloat(show + 4, 40);
    atom_setfloat(show + 5, 20);
    object_method_typed(popup, gensym("show"), 6, show, nullptr);
    auto *x = reinterpret_cast<t_colorpopup *>(popup);
    ASSERT_EQ(colorpopup_current(), x);

    PopupHolderWindow *w = holder_window();
    ASSERT_NE(w, nullptr) << "the holder window is on the desktop";
    ASSERT_TRUE(pump_until([&] { return w->isShowing(); }));
    EXPECT_EQ(w->getBounds(), juce::Rectangle<int>(int(x->viewrect.x), int(x->viewrect.y), 204, 247));
    EXPECT_EQ(w->getY(), screen.y + 20) << "under the well";
    EXPECT_EQ(w->getX(), screen.x + 20 - 102) << "centred on it";

    // The background the user sees is the palette's theme colour.
    jrgba bg{0.9, 0.9, 0.9, 1}; // the pop-up's own when the theme names no such colour
    jcolor_getcolor(gensym("formatpalette_background"), &bg, nullptr);
    const juce::Image shown = harness.pixels_of(*w);
    ASSERT_TRUE(shown.isValid()) << harness.failure();
    EXPECT_TRUE(near(shown.getPixelAt(100, 3), bg)) << shown.getPixelAt(100, 3).toDisplayString(true);

    // A click in the grid's seventh column (x 3 + 6.5 × 19.8, y 164 + 29).
    click_holder(*w, {3 + 6.5f * 19.8f, 193});
    jrgba now{};
    object_attr_getjrgba(well, gensym("color"), &now);
    EXPECT_NEAR(now.red, 0.6, 1e-6) << "the well takes the cell's colour";
    EXPECT_NEAR(now.blue, 0.4, 1e-6);

    // A click outside: the well's click screen tells the pop-up.
    object_method(popup, gensym("clickinscreen"));
    EXPECT_EQ(colorpopup_current(), nullptr);
    EXPECT_TRUE(pump_until([&] { return holder_window() == nullptr; })) << "its window goes with it";
}

// The well as a user meets it: it shows its colour, a click on it opens
// the pop-up under it, and a click elsewhere in the window closes it.
TEST_F(ColorPopupAnchorWindow, AClickOnTheWellOpensThePopUpAndAClickElsewhereClosesIt) {
    ASSERT_TRUE(harness.paint_now()) << harness.failure();
    const juce::Image before = harness.pixels();
    ASSERT_TRUE(before.isValid()) << harness.failure();
    const juce::Point<float> middle = harness.window_point(60, 50);
    EXPECT_TRUE(near(before.getPixelAt(int(middle.x), int(middle.y)), jrgba{0, 1, 0, 1}))
        << "the well shows its colour: " << before.getPixelAt(int(middle.x), int(middle.y)).toDisplayString(true);

    harness.click(middle);
    t_colorpopup *open = colorpopup_current();
    ASSERT_NE(open, nullptr) << "the click opened the pop-up";
    PopupHolderWindow *w = holder_window();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(pump_until([&] { return w->isShowing(); }));
    const juce::Point<int> well = harness.window()->getScreenPosition() + harness.window_point(40, 40).roundToInt();
    EXPECT_EQ(w->getY(), well.y + 20) << "under the well";

    // The window's click screen takes the next click and closes it.
    harness.click(harness.window_point(300, 200));
    EXPECT_EQ(colorpopup_current(), nullptr);
    EXPECT_TRUE(pump_until([&] { return holder_window() == nullptr; }));

    // And the well opens it again.
    harness.click(middle);
    EXPECT_NE(colorpopup_current(), nullptr) << "a second click opens it again";
}

} // namespace
} // namespace qor::test
