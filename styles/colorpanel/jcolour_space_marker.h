/*
** styles/colorpanel/jcolour_space_marker.h
** The ring on the colour square at the picked saturation and brightness.
** It moves with every saturation or brightness change, so its rings are
** drawn once into an image kept for its size and the display's scale, and
** each paint only places that image.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class JColourSpaceMarker : public juce::Component {
public:
    JColourSpaceMarker();
    void paint(juce::Graphics &) override;
    // The rings themselves, in a square of the given size.
    static void drawRings(juce::Graphics &g, float size);
    // How many times the rings were drawn afresh into the kept image.
    int getRingDraws() const { return ringDraws; }

private:
    juce::Image rings;
    int ringsSize = 0;
    float ringsScale = 0.0f;
    int ringDraws = 0;
};
