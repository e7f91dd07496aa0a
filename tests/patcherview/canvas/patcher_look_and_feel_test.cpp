// The scroll bars of patcher viewports after the "setscrollbarmode"
// preference and, for "System Default", the platform's scroller
// preference: fading ones are 11 pixels wide and leave after 700 ms,
// steady ones are 15 wide. The look also outlives a toolkit shut-down
// that deleted it.
#include "patcherview/canvas/patcher_look_and_feel.h"
#include "patcherview/view/view_hooks.h"
#include "runtime/startup/startup_internal.h"

#include "support/window_manager_atoms.h"

#include "qor/preferences.h"

#include <gtest/gtest.h>

namespace {

long platform_keeps_them() { return 1; }
long platform_fades_them() { return 0; }

TEST(PatcherLook, ScrollbarsAfterThePreferenceAndThePlatform) {
    using Platform = long (*)();
    struct Case {
        long mode;
        Platform platform;
        int fade_ms, width;
    } cases[] = {
        {0, nullptr, 700, 11},
        {0, platform_keeps_them, 700, 11},
        {1, nullptr, 0, 15},
        {1, platform_fades_them, 0, 15},
        {2, nullptr, 0, 15},
        {2, platform_keeps_them, 0, 15},
        {2, platform_fades_them, 700, 11},
        {7, platform_fades_them, 0, 15},
    };
    // The preference lives on the application object.
    ASSERT_NE(qor::application_object_init(), nullptr);
    const qlong saved_mode = preferences_getlong("setscrollbarmode");
    const Platform saved_platform = qor::view_hooks().scroller_preference;
    PatcherLookAndFeel *look = PatcherLookAndFeel::getInstance();
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "mode " << c.mode << " platform " << (c.platform ? c.platform() : -1));
        ASSERT_EQ(preferences_setlong("setscrollbarmode", c.mode), QERR_NONE);
        ASSERT_EQ(preferences_getlong("setscrollbarmode"), c.mode);
        qor::view_hooks().scroller_preference = c.platform;
        EXPECT_EQ(look->getScrollbarFadeOutTime(), c.fade_ms);
        EXPECT_EQ(look->getDefaultScrollbarWidth(), c.width);
    }
    qor::view_hooks().scroller_preference = saved_platform;
    preferences_setlong("setscrollbarmode", saved_mode);
}

// The thumb follows the same answer: 7 wide from x = 2 with a faint white
// outline (reaching into column 1) while the bars fade out, 8 wide and
// grey from x = 4 (covering column 10) while they stay.
TEST(PatcherLook, ThumbsOfFadingAndSteadyBars) {
    ASSERT_NE(qor::application_object_init(), nullptr);
    const qlong saved_mode = preferences_getlong("setscrollbarmode");
    PatcherLookAndFeel *look = PatcherLookAndFeel::getInstance();
    juce::ScrollBar bar(true);
    bar.setRangeLimits(0, 1000);
    bar.setCurrentRange(0, 500);
    for (long mode : {0L, 1L}) {
        ASSERT_EQ(preferences_setlong("setscrollbarmode", mode), QERR_NONE);
        juce::Image image(juce::Image::ARGB, 15, 200, true);
        {
            juce::Graphics g(image);
            look->drawScrollbar(g, bar, 0, 0, 15, 200, true, 20, 100, false, false);
        }
        EXPECT_EQ(image.getPixelAt(1, 70).getAlpha() > 0, mode == 0) << "mode " << mode;
        EXPECT_EQ(image.getPixelAt(10, 70).getAlpha() > 0, mode == 1) << "mode " << mode;
    }
    preferences_setlong("setscrollbarmode", saved_mode);
}

// The toolkit's shut-down deletes the look (it is deleted at shut-down);
// the next start-up's viewports ask for it again and get a live one.
TEST(PatcherLook, ALookDeletedAtShutDownIsMadeAgain) {
    qor::test::WindowManagerAtoms atoms; // a viewport may speak to the display first
    delete PatcherLookAndFeel::getInstance();
    PatcherLookAndFeel *again = PatcherLookAndFeel::getInstance();
    ASSERT_NE(again, nullptr);
    EXPECT_GT(again->getDefaultScrollbarWidth(), 0);
    juce::Viewport viewport;
    viewport.setLookAndFeel(again);
    EXPECT_EQ(viewport.getScrollBarThickness(), again->getDefaultScrollbarWidth());
    viewport.setLookAndFeel(nullptr);
}

} // namespace
