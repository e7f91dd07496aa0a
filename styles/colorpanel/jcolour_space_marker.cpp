/*
** styles/colorpanel/jcolour_space_marker.cpp
** A dark ring inside a light one, readable on any colour of the square.
*/
#include "styles/colorpanel/jcolour_space_marker.h"

JColourSpaceMarker::JColourSpaceMarker() { setInterceptsMouseClicks(false, false); }

void JColourSpaceMarker::drawRings(juce::Graphics &g, float size) {
    g.setColour(juce::Colour::greyLevel(0.1f));
    g.drawEllipse(1.0f, 1.0f, size - 2.0f, size - 2.0f, 1.0f);
    g.setColour(juce::Colour::greyLevel(0.9f));
    g.drawEllipse(2.0f, 2.0f, size - 4.0f, size - 4.0f, 1.0f);
}

void JColourSpaceMarker::paint(juce::Graphics &g) {
    const int size = getWidth();
    if (size <= 0)
        return;
    // Drawn at the display's own pixel size, so a scaled display shows
    // rings as sharp as if they were stroked there.
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (rings.isNull() || ringsSize != size || ringsScale != scale) {
        const int pixels = std::max(1, juce::roundToInt(float(size) * scale));
        rings = juce::Image(juce::Image::ARGB, pixels, pixels, true);
        juce::Graphics rg(rings);
        rg.addTransform(juce::AffineTransform::scale(float(pixels) / float(size)));
        drawRings(rg, float(size));
        ringsSize = size;
        ringsScale = scale;
        ++ringDraws;
    }
    if (rings.getWidth() == size)
        g.drawImageAt(rings, 0, 0);
    else
        g.drawImageTransformed(rings, juce::AffineTransform::scale(float(size) / float(rings.getWidth())));
}
