/*
** styles/colorpanel/color_panel_mouse_track_timer.h
** The platform panel reports colours but not the release of the button
** that dragged through it: this timer watches the button after the first
** colour of a gesture and tells the panel's clients when it comes up.
*/
#pragma once

#include "styles/colorpanel/colorpanel_record.h"

#include <juce_events/juce_events.h>

namespace qor {

class ColorPanelMouseTrackTimer : public juce::Timer {
public:
    ColorPanelMouseTrackTimer() = default;
    ~ColorPanelMouseTrackTimer() override;

    // While tracking, the first tick that finds the primary button up
    // clears the flag and notifies "colormouseup" from the panel.
    void timerCallback() override;

    _colorpanel *owner = nullptr;
    qlong tracking = 0;

    JUCE_DECLARE_NON_COPYABLE(ColorPanelMouseTrackTimer)
};

} // namespace qor
