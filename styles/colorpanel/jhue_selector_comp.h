/*
** styles/colorpanel/jhue_selector_comp.h
** The vertical hue strip beside the colour square: hue 0 at the top edge,
** 1 at the bottom.
*/
#pragma once

#include "styles/colorpanel/jhue_selector_marker.h"

class JColourSelector;

class JHueSelectorComp : public juce::Component {
public:
    JHueSelectorComp(JColourSelector &picker, float &hue, float &saturation, float &brightness, int edge);

    // After the picker's colour changed: places the marker.
    void updateIfNeeded();
    // The colour of pixel row y.
    juce::Colour colourAt(int y) const;

    void mouseDown(const juce::MouseEvent &) override;
    void mouseDrag(const juce::MouseEvent &) override;
    void paint(juce::Graphics &) override;
    void resized() override;

    JHueSelectorMarker &getMarker() { return marker; }

private:
    JColourSelector &owner;
    float &h, &s, &v;
    int edge;
    JHueSelectorMarker marker;
};
