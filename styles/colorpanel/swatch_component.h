/*
** styles/colorpanel/swatch_component.h
** One swatch of the picker's grid: pressed, it gives the picker its
** colour, or in store mode takes the picker's colour.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class JColourSelector;

class SwatchComponent : public juce::Component {
public:
    SwatchComponent(JColourSelector &picker, int index);

    int getIndex() const { return index; }
    bool isHovered() const { return hover; }

    void mouseEnter(const juce::MouseEvent &) override;
    void mouseExit(const juce::MouseEvent &) override;
    void mouseDown(const juce::MouseEvent &) override;
    void paint(juce::Graphics &) override;

private:
    JColourSelector &owner;
    int index;
    bool hover = false;
};
