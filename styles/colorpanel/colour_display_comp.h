/*
** styles/colorpanel/colour_display_comp.h
** The picker's preview: its colour over a checkerboard; dragged, it
** carries the colour out, even to other windows.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class JColourSelector;

class ColourDisplayComp : public juce::Component {
public:
    explicit ColourDisplayComp(JColourSelector &picker);

    void mouseDrag(const juce::MouseEvent &) override;
    void paint(juce::Graphics &) override;

    // The drag's image: 16 x 16, the colour inside a black frame, every
    // alpha times 0.9.
    juce::Image createColorBox() const;

private:
    JColourSelector &owner;
};
