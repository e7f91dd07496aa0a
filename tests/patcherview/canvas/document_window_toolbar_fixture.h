#pragma once
// What the toolbar window tests share: a document opened in a real window
// on the test's own X server with the shipped interface file and icons,
// the toolbar's theme colours set to the test's own numbers, the pointer
// on that server moved as a hand moves it, and the window's pixels.
#include "support/document_window_harness.h"
#include "support/shipped_interface.h"
#include "support/test_paths.h"
#include "support/test_theme.h"
#include "support/window_settle.h"

#include "files/search/path_cache.h"
#include "patcherview/view/patcherview_object.h"
#include "windows/frame/patcher_frame_component.h"
#include "windows/menus/jmenu.h"
#include "windows/toolbars/patcher_toolbar_component.h"
#include "windows/wind/qor_top_level_window.h"

#include "qor/path.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include "support/fake_input.h"

#include <cstdlib>
#include <string>

namespace qor::test {

// The toolbar's theme colours, set by the test so that the pixels it
// expects are its own numbers.
inline const ThemeColour kToolbarTheme[] = {
    {"toolbar_background_active", 60, 70, 80},
    {"toolbar_background_inactive", 90, 90, 90},
    {"toolbar_enabled_off", 230, 230, 220},
    {"toolbar_enabled_on", 250, 200, 40},
    {"toolbar_disabled_active", 140, 150, 160},
    {"toolbar_disabled_inactive", 120, 120, 120},
    {"toolbar_searchbar_background", 40, 40, 40},
    {"toolbar_searchbar_text", 220, 220, 220},
    {"toolbar_searchbar_hilite", 80, 120, 200},
    {"toolbar_searchbar_emptytext", 150, 150, 150},
    {"qorwindow_posttext", 240, 240, 240},
    {"yellowpin", 250, 220, 0},
    {"audiocolor", 30, 200, 90},
    {"local_audiocolor", 200, 60, 200},
};

inline juce::Colour toolbar_theme(const char *name) { return theme_colour_in(kToolbarTheme, name); }

inline bool toolbar_near(juce::Colour a, juce::Colour b) { return near_rgb(a, b, 3); }

// The pointer on the test's own X server: the toolbar's timers and the
// caption bubble read where it really is.
struct FakeInputHolder {
    FakeInput input{std::getenv("DISPLAY") ? std::getenv("DISPLAY") : ""};
};

class ToolbarWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (harness.no_display())
            GTEST_SKIP() << harness.failure();
        ASSERT_TRUE(harness.ready()) << harness.failure();
        int16_t icons = 0;
        ASSERT_EQ(qor::test::load_shipped_interface(), QERR_NONE);
        install_theme(kToolbarTheme);
        ASSERT_EQ(path_frompathname((std::string(QOR_RESOURCES_DIR) + "/interfaces/icons").c_str(), &icons, nullptr), 0);
        if (!path_getcache())
            path_buildcache();
        ASSERT_EQ(pathcache_fast_addfolder(path_getcache(), icons), 0);
        icons_ = icons;
        ASSERT_TRUE(harness.open(std::string(QOR_TESTS_PATCHERVIEW_DIR) +
                                 "/fixtures/toolbar_window.qorpat"))
            << harness.failure();
        frame = dynamic_cast<PatcherFrameComponent *>(
            reinterpret_cast<patcherview *>(harness.view())->v_frame);
        ASSERT_NE(frame, nullptr);
        ASSERT_EQ(frame->getToolbarMode(), PatcherToolbarComponent::dynamicToolbars);
        ASSERT_TRUE(settled());
    }
    void TearDown() override {
        if (icons_)
            pathcache_fast_removefolder(path_getcache(), icons_);
    }
    bool settled() {
        auto &animator = juce::Desktop::getInstance().getAnimator();
        const bool done =
            pump_until([&] { return !animator.isAnimating() && !frame->isWindowAnimating(); });
        return done && harness.paint_now();
    }
    // A component's rectangle in the window's pixels.
    juce::Rectangle<int> in_window(juce::Component &c) {
        return harness.window()->getLocalArea(&c, c.getLocalBounds());
    }
    juce::Colour pixel(juce::Point<int> p) {
        juce::Image image = harness.pixels();
        return image.isValid() ? image.getPixelAt(p.x, p.y) : juce::Colour();
    }
    PatcherToolbarComponent &toolbar(int side) { return *frame->getPatcherToolbarComponent(side); }

    DocumentWindowHarness harness;
    PatcherFrameComponent *frame = nullptr;
    int16_t icons_ = 0;
};

} // namespace qor::test
