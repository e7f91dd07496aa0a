/*
** dataview/table/boxy_label_look_and_feel.cpp
** The label cell's label drawn.
*/
#include "dataview/table/cells/boxy_label_look_and_feel.h"

// Fills the background, then draws the text unless an editor covers it, and frames the full bounds
// last so that neither fill nor text overlaps the frame.
void BoxyLabelLookAndFeel::drawLabel(juce::Graphics &g, juce::Label &label) {
    g.fillAll(label.findColour(juce::Label::backgroundColourId));
    if (!label.isBeingEdited()) {
        const juce::Font font(getLabelFont(label));
        g.setColour(label.findColour(juce::Label::textColourId).withAlpha(1.0f));
        g.setFont(font);
        const juce::Rectangle<int> area = label.getBorderSize().subtractedFrom(label.getLocalBounds());
        // The line limit is the whole lines that fit, at least one: a 40-pixel area with a
        // 15-pixel font allows 2.
        g.drawFittedText(label.getText(), area, label.getJustificationType(),
                         juce::jmax(1, int(float(area.getHeight()) / font.getHeight())),
                         label.getMinimumHorizontalScale());
        g.setColour(label.findColour(juce::Label::outlineColourId));
    } else if (label.isEnabled()) {
        g.setColour(label.findColour(juce::Label::outlineColourId));
    }
    g.drawRect(label.getLocalBounds());
}
