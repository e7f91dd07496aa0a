#pragma once
// The theme colours the look and feel reads, set to numbers the tests
// state, and the pixel checks its drawing tests share.

#include "support/test_theme.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qor::test {

inline const ThemeColour look_theme[] = {
    {"toolbar_background_active", 200, 210, 220},
    {"toolbar_enabled_on", 20, 90, 220},
    {"toolbar_enabled_off", 60, 60, 70},
    {"toolbar_disabled_active", 150, 150, 160},
    {"qorwindow_posttext", 10, 20, 30},
    {"patcher_active_tab", 250, 250, 250},
    {"patcher_inactive_tab", 210, 210, 214},
    {"patcher_tab_top_line", 100, 0, 0},
    {"patcher_tab_bottom_line", 0, 100, 0},
    {"patcher_tab_text_active", 0, 0, 200},
    {"patcher_tab_text_inactive", 120, 0, 0},
    {"scrollbar_fading_mouseover", 200, 30, 30},
    {"scrollbar_fading_nonmouseover", 30, 200, 30},
};

inline juce::Colour theme(const char *name) { return theme_colour_in(look_theme, name); }

inline void install_look_theme() { install_theme(look_theme); }

class LookTest : public ::testing::Test {
protected:
    void SetUp() override { install_look_theme(); }
    void TearDown() override { jcolor_clear(); }

    juce::ScopedJuceInitialiser_GUI toolkit; // this thread is the message thread
};

// `over` laid on `under` with the given coverage, as the renderer blends.
inline juce::Colour blend(juce::Colour under, juce::Colour over, float coverage) {
    return under.interpolatedWith(over, coverage);
}

inline juce::Image opaque_image(int w, int h, juce::Colour background) {
    juce::Image image(juce::Image::RGB, w, h, false);
    image.clear(image.getBounds(), background);
    return image;
}

} // namespace qor::test
