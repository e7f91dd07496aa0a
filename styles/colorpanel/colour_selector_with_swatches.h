/*
** styles/colorpanel/colour_selector_with_swatches.h
** The picker with the user's 56 swatches, as the "colorselector" box and
** the windows that pick colours show it: 300 by 420, named "Colour".
*/
#pragma once

#include "styles/colorpanel/jcolour_selector.h"

class ColourSelectorWithSwatches : public JColourSelector {
public:
    ColourSelectorWithSwatches(int options, int edgeGap, int spaceEdge);

    // The first call of a run reads the user's swatches; always 56.
    int getNumSwatches() override;
    juce::Colour getSwatchColour(int index) override;
    void setSwatchColour(int index, const juce::Colour &newColour) override;
};
