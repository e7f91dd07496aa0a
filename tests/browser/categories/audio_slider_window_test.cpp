// The audio owner's range slider in a real window on the test's own
// display: the band between the remembered values, the border and the
// labels in their colours, and the upper end dragged by the pointer.
#include "tests/browser/categories/audio_fixture.h"
#include "tests/browser/owners/option_harness.h"

#include "objects/objects_entries.h"
#include "patcher/notify/patcher_notify.h"

#include "support/application_scope.h"
#include "support/document_window_harness.h"
#include "support/test_theme.h"

#include "qor/jbox.h"
#include "qor/patcher.h"

namespace qor::test::audio {
namespace {

// Both colours are far from the white patcher background and from each other, so the pixel checks
// can tell border, text and paper apart even with a wide tolerance.
inline constexpr ThemeColour kWindowTheme[] = {{"toolbar_enabled_off", 40, 60, 200},
                                         {"patcherbrowser_results_textcolor", 200, 20, 20}};

class AudioSliderWindow : public ::testing::Test {
protected:
    // With no display the test is skipped, not failed. TearDown still runs after a skip or a
    // failed assertion here, which is why it tests both pointers before using them.
    void SetUp() override {
        if (harness.no_display())
            GTEST_SKIP() << harness.failure();
        ASSERT_TRUE(harness.ready()) << harness.failure();
        ASSERT_NE(application.app(), nullptr);
        install_theme(kWindowTheme);
        // The preferences are shared by the whole process, so they are set up only if nothing has
        // done so before.
        if (!simpleprefs_dictionary())
            simpleprefs_init();
        // The classes are registered before the lookup that makes the owner and before the layout
        // that makes the slider and comment boxes.
        comment_initclass();
        rslider_initclass();
        browsercategories_initclass();
        qor::owners::audio_categoryowner_initclass();
        owner = categoryowner_lookup(gensym("browser_audio"), gensym("audio_window"));
        ASSERT_NE(owner, nullptr);
        // The background is white because the test reads white as "outside the band", and the
        // patcher has no boxes of its own that could cover the pixels read.
        folder.put("slider.qorpat", R"({ "patcher" : { "fileversion" : 1, "toolbarvisible" : 0,
            "classnamespace" : "box", "rect" : [ 40.0, 40.0, 300.0, 340.0 ], "locked" : 1,
            "bgcolor" : [ 1.0, 1.0, 1.0, 1.0 ], "boxes" : [ ], "lines" : [ ] } })");
        ASSERT_TRUE(harness.open(folder.full("slider.qorpat"))) << harness.failure();
        browser = static_cast<qor::test::owners::OptionBrowser *>(object_alloc(qor::test::owners::option_browser_class()));
        // The browser writes its requests into the fixture's vector, so the pointer is set before
        // the layout can lead to any.
        browser->heard = &heard;
        // A height of 256 gives each of the 128 slider values two pixels. y_of depends on this
        // height and on the top edge at 20.
        qrect area{20, 20, 200, 256};
        method_of<layout_fn>(owner, "filtertab_layout")(owner, &browser->ob, harness.patcher(), harness.view(), &area);
        jpatcher_redrawpendingnow(harness.patcher());
        ASSERT_TRUE(harness.paint_now()) << harness.failure();
    }
    void TearDown() override {
        // The owner was given this browser in the layout, so it is closed before the browser is
        // freed.
        if (owner)
            object_method(owner, gensym("close"));
        if (browser)
            object_free(browser);
        qor::owners::g_audio_lorange = 25;
        qor::owners::g_audio_hirange = 75;
    }
    // The canvas height of a slider value: 128 steps over 256 pixels, the
    // lowest at the bottom.
    static double y_of(double value) { return 20 + 256 - value * 2; }
    juce::Colour pixel(const juce::Image &image, double x, double y) const {
        const juce::Point<float> p = harness.window_point(x, y);
        return image.getPixelAt(int(p.x), int(p.y));
    }
    // Each match adds one, sampling at steps of one canvas unit. The right and bottom edges are
    // not included.
    int count_near(const juce::Image &image, double x, double y, double w, double h, juce::Colour want) const {
        int n = 0;
        for (double py = y; py < y + h; py++)
            for (double px = x; px < x + w; px++)
                n += qor::test::near_rgb(pixel(image, px, py), want, 40);
        return n;
    }

    DocumentWindowHarness harness;
    qor::test::ApplicationScope application;
    qor::test::TempFolder folder{"qor_audio_slider"};
    object *owner = nullptr;
    qor::test::owners::OptionBrowser *browser = nullptr;
    std::vector<std::string> heard;
};

TEST_F(AudioSliderWindow, TheBandAndLabelsShowAndAnEndFollowsTheDrag) {
    const juce::Colour band(152, 158, 84), text(200, 20, 20), paper(255, 255, 255);
    juce::Image image = harness.pixels();
    ASSERT_TRUE(image.isValid());
    // The slider spans 20 to 50 across, so 35 is its middle. Values 25 to 75 cover heights 226
    // down to 126, and value 50 sits at 176.
    EXPECT_TRUE(qor::test::near_rgb(pixel(image, 35, y_of(50)), band, 30)) << "inside the range";
    EXPECT_TRUE(qor::test::near_rgb(pixel(image, 35, y_of(90)), paper, 30)) << "above it";
    EXPECT_TRUE(qor::test::near_rgb(pixel(image, 35, y_of(10)), paper, 30)) << "below it";
    // Value 100 lies outside the band, so the left edge is read where the band's colour cannot be
    // mistaken for the border's.
    EXPECT_TRUE(qor::test::near_rgb(pixel(image, 20, y_of(100)), juce::Colour(40, 60, 200), 40)) << "the border";
    // The search box starts 2 pixels right of the slider and 10 above the entry's height. Pixels
    // are counted because the exact shape of the glyphs is not fixed.
    for (int entry : {15, 39, 63, 87, 111})
        EXPECT_GT(count_near(image, 52, 20 + entry / 127.0 * 256 - 10, 120, 20, text), 5)
            << "the label of entry " << entry;

    // The upper end, 75, dragged up to 100.
    harness.press(harness.window_point(35, y_of(75)));
    // The pointer goes from height 126 to 96 and then 76, so the slider sees movement on the way
    // and not just one jump.
    harness.drag(harness.window_point(35, y_of(90)));
    harness.drag(harness.window_point(35, y_of(100)));
    harness.release(harness.window_point(35, y_of(100)));
    // Calling back() on an empty vector is undefined, so this must stop the test first. Only the
    // last request is checked, since a drag may send several.
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back(), "initquery");
    EXPECT_EQ(qor::owners::g_audio_lorange, 25) << "the other end stays";
    EXPECT_EQ(qor::owners::g_audio_hirange, 100);
    // Each end is subtracted from 127: the upper end 100 gives entry 27 and the lower end 25 gives
    // entry 102.
    EXPECT_EQ(bounds_of(owner), (std::pair<double, double>{qor::owners::kDurationMap[27],
                                                            qor::owners::kDurationMap[102]}));

    jpatcher_redrawpendingnow(harness.patcher());
    ASSERT_TRUE(harness.paint_now()) << harness.failure();
    // The earlier image is a snapshot from before the drag, so a new one is taken after the
    // repaint. Value 90 was paper in the old one and must be band now.
    image = harness.pixels();
    EXPECT_TRUE(qor::test::near_rgb(pixel(image, 35, y_of(90)), band, 30)) << "the band follows the end";
    EXPECT_TRUE(qor::test::near_rgb(pixel(image, 35, y_of(110)), paper, 30));
    EXPECT_TRUE(qor::test::near_rgb(pixel(image, 35, y_of(10)), paper, 30));
}

} // namespace
} // namespace qor::test::audio
