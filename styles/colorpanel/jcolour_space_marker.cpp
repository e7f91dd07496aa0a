/*
** styles/colorpanel/jcolour_space_marker.cpp
** A dark ring inside a light one, readable on any colour of the square.
*/
#include "styles/colorpanel/jcolour_space_marker.h"

JColourSpaceMarker::JColourSpaceMarker() { setInterceptsMouseClicks(false, false); }

void JColourSpaceMarker::paint(juce::Graphics &g) {
    const float size = float(getWidth());
    g.setColour(juce::Colour::greyLevel(0.1f));
    g.drawEllipse(1.0f, 1.0f, size - 2.0f, size - 2.0f, 1.0f);
    g.setColour(juce::Colour::greyLevel(0.9f));
    g.drawEllipse(2.0f, 2.0f, size - 4.0f, size - 4.0f, 1.0f);
}
