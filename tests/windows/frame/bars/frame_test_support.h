#pragma once
// What the frame's component tests share: the test's thread as the
// message thread, theme colours set to numbers the tests state, mouse
// events at a point of a component, delivery of posted messages and a
// pixel comparison with a tolerance.

#include "support/headless_view.h"
#include "support/test_theme.h"
#include "support/window_settle.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>


namespace qor::test {

inline const ThemeColour frame_theme[] = {
    {"inspector_disabled_text", 30, 60, 90},
    {"qorwindow_posttext", 10, 20, 30},
    {"toolbar_enabled_off", 60, 60, 70},
    {"toolbar_background_active", 200, 210, 220},
    {"toolbar_searchbar_background", 240, 240, 240},
    {"toolbar_searchbar_text", 40, 40, 40},
    {"toolbar_searchbar_hilite", 120, 160, 220},
    {"toolbar_searchbar_emptytext", 150, 150, 150},
    {"patcher_inactive_tab", 210, 210, 214},
    {"patcher_tab_top_line", 100, 0, 0},
    {"patcher_tab_bottom_line", 0, 100, 0},
};

inline juce::Colour frame_colour(const char *name) { return theme_colour_in(frame_theme, name); }

inline void install_frame_theme() { install_theme(frame_theme); }

class FrameComponentTest : public ::testing::Test {
protected:
    void SetUp() override { install_frame_theme(); }
    void TearDown() override { jcolor_clear(); }

    MessageThreadForTest toolkit;
};

inline juce::MouseEvent mouse_at(juce::Component &c, float x, float y, bool dragged = false) {
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {x, y}, {}, 0.0f,
                            0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, {x, y}, now, 1, dragged);
}

// Runs what was posted to the message queue (button clicks, text-change
// notices) until nothing is left, within a bound.
inline void deliver() {
    for (int i = 0; i < 200 && juce::dispatchNextMessageOnSystemQueue(true); i++) {
    }
}

} // namespace qor::test
