/*
** styles/colorpanel/jcolour_space_view.h
** The saturation/brightness square of the picker's hue: saturation grows
** to the right, brightness upwards. It repaints only when the hue it
** last painted changed; moving its marker repaints no more than the
** marker's own area, and that area is copied from the cells already
** computed for the hue rather than computed again.
*/
#pragma once

#include "styles/colorpanel/jcolour_space_marker.h"

class JColourSelector;

class JColourSpaceView : public juce::Component {
public:
    JColourSpaceView(JColourSelector &picker, float &hue, float &saturation, float &brightness, int edge);

    // After the picker's colour changed: repaints when the hue did, and
    // places the marker.
    void updateIfNeeded();
    // The colour of the 2 x 2 cell whose top-left is (x, y).
    juce::Colour colourAt(int x, int y) const;
    // How many times the cells were computed afresh for a new hue or size:
    // a saturation or brightness change must leave it alone.
    int getCellRebuilds() const { return rebuilds; }

    void mouseDown(const juce::MouseEvent &) override;
    void mouseDrag(const juce::MouseEvent &) override;
    void paint(juce::Graphics &) override;
    void resized() override;

    JColourSpaceMarker &getMarker() { return marker; }

private:
    juce::Rectangle<int> cellsCovering(juce::Rectangle<int> clip) const;
    void computeCells(juce::Rectangle<int> area);

    JColourSelector &owner;
    float &h, &s, &v;
    float lastHue;
    int edge;
    JColourSpaceMarker marker;
    // The cells painted for `cellsHue` over the picker's grey, in the
    // square's own coordinates; `computed` is where they are. Kept between paints so a marker move copies instead of
    // computing, and reallocated only when the size changes.
    juce::Image cells;
    juce::RectangleList<int> computed;
    float cellsHue = -1.0f;
    int rebuilds = 0;
};
