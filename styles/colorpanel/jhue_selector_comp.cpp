/*
** styles/colorpanel/jhue_selector_comp.cpp
** The hue strip, one pixel row at a time inside the clip.
*/
#include "styles/colorpanel/jhue_selector_comp.h"

#include "styles/colorpanel/jcolour_selector.h"

#include <algorithm>
#include <cmath>

JHueSelectorComp::JHueSelectorComp(JColourSelector &picker, float &hue, float &saturation, float &brightness,
                                   int edgeSize)
    : owner(picker), h(hue), s(saturation), v(brightness), edge(edgeSize) {
    addAndMakeVisible(marker);
}

// The row colours depend on height alone, never on the picked colour, so only the marker has to
// move.
void JHueSelectorComp::updateIfNeeded() { resized(); }

// Hue runs from 0 at the top edge towards 1 at the bottom. With height 214 and edge 7, row 107
// gives 100 / 200 = 0.5, cyan.
juce::Colour JHueSelectorComp::colourAt(int y) const {
    const float hh = float(getHeight() - 2 * edge);
    return juce::Colour((float(y) - float(edge)) / hh, 1.0f, 1.0f, 1.0f);
}

void JHueSelectorComp::paint(juce::Graphics &g) {
    const juce::Rectangle<int> clip = g.getClipBounds();
    const int top = std::max(edge, clip.getY());
    for (int y = std::min(clip.getBottom(), getHeight() - edge) - 1; y >= top; --y) {
        g.setColour(colourAt(y));
        g.fillRect(edge, y, getWidth() - 2 * edge, 1);
    }
}

void JHueSelectorComp::resized() {
    const float hh = float(getHeight() - 2 * edge);
    marker.setBounds(0, int(std::lround(hh * h)), getWidth(), 2 * edge);
}

void JHueSelectorComp::mouseDown(const juce::MouseEvent &e) { mouseDrag(e); }

// The inverse of colourAt(). Positions beyond the strip are clamped by setHue().
void JHueSelectorComp::mouseDrag(const juce::MouseEvent &e) {
    owner.setHue((e.position.y - float(edge)) / float(getHeight() - 2 * edge));
}
