/*
** styles/colorpanel/jcolour_space_marker.h
** The ring on the colour square at the picked saturation and brightness.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class JColourSpaceMarker : public juce::Component {
public:
    JColourSpaceMarker();
    void paint(juce::Graphics &) override;
};
