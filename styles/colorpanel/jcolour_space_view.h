/*
** styles/colorpanel/jcolour_space_view.h
** The saturation/brightness square of the picker's hue: saturation grows
** to the right, brightness upwards. It repaints only when the hue it
** last painted changed; moving its marker repaints no more than the
** marker's own area.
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

    void mouseDown(const juce::MouseEvent &) override;
    void mouseDrag(const juce::MouseEvent &) override;
    void paint(juce::Graphics &) override;
    void resized() override;

    JColourSpaceMarker &getMarker() { return marker; }

private:
    JColourSelector &owner;
    float &h, &s, &v;
    float lastHue;
    int edge;
    JColourSpaceMarker marker;
};
