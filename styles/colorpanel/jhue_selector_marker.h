/*
** styles/colorpanel/jhue_selector_marker.h
** The two arrows either side of the hue strip at the picked hue.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class JHueSelectorMarker : public juce::Component {
public:
    JHueSelectorMarker();
    void paint(juce::Graphics &) override;
};
