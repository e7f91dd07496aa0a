/*
** styles/colorpanel/jhue_selector_marker.cpp
** Translucent arrows, so the hue under them still shows.
*/
#include "styles/colorpanel/jhue_selector_marker.h"

// Fills two inward-pointing triangles and strokes their outline on top, all sized from the
// component's bounds; mouse clicks pass through to what lies beneath.
JHueSelectorMarker::JHueSelectorMarker() { setInterceptsMouseClicks(false, false); }

void JHueSelectorMarker::paint(juce::Graphics &g) {
    const float w = float(getWidth()), h = float(getHeight());
    juce::Path arrows;
    // The one-pixel inset leaves room for the outer half of the 1.2-wide outline.
    arrows.addTriangle(1.0f, 1.0f, w * 0.3f, h * 0.5f, 1.0f, h - 1.0f);
    arrows.addTriangle(w - 1.0f, 1.0f, w * 0.7f, h * 0.5f, w - 1.0f, h - 1.0f);
    g.setColour(juce::Colours::white.withAlpha(0.75f));
    g.fillPath(arrows);
    g.setColour(juce::Colours::black.withAlpha(0.75f));
    g.strokePath(arrows, juce::PathStrokeType(1.2f));
}
