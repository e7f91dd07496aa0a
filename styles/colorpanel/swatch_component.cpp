/*
** styles/colorpanel/swatch_component.cpp
** A swatch paints its colour over a checkerboard, so a translucent one
** shows as such; under the pointer it shows its number.
*/
#include "styles/colorpanel/swatch_component.h"

#include "styles/colorpanel/jcolour_selector.h"

SwatchComponent::SwatchComponent(JColourSelector &picker, int swatchIndex) : owner(picker), index(swatchIndex) {}

void SwatchComponent::mouseEnter(const juce::MouseEvent &) {
    hover = true;
    repaint();
}

void SwatchComponent::mouseExit(const juce::MouseEvent &) {
    hover = false;
    repaint();
}

void SwatchComponent::mouseDown(const juce::MouseEvent &) { owner.swatchPressed(index); }

void SwatchComponent::paint(juce::Graphics &g) {
    const juce::Colour c = owner.getSwatchColour(index);
    juce::Rectangle<int> area = getLocalBounds();
    if (owner.isStoreMode() && hover) {
        g.setColour(juce::Colours::black);
        g.drawRect(area, 1);
        area = area.reduced(2);
    }
    if (!c.isOpaque())
        g.fillCheckerBoard(area.toFloat(), 6.0f, 6.0f, juce::Colour(0xffdddddd), juce::Colour(0xffffffff));
    g.setColour(c);
    g.fillRect(area);
    if (hover) {
        g.setColour(c.contrasting(1.0f));
        g.setFont(juce::Font(10.0f, juce::Font::bold));
        // Centred on y 9, the middle of the 18-pixel swatch.
        g.drawText(juce::String(index + 1), 3, 4, getWidth() - 3, 10, juce::Justification::centredLeft, false);
    }
}
