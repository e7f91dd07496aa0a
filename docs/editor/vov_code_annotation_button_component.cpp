/*
** docs/editor/vov_code_annotation_button_component.cpp
** The "!" button: a filled circle inset by one pixel, the mark centred
** on it with its baseline just below the font's ascent.
*/
#include "docs/editor/vov_code_annotation_button_component.h"

#include "docs/editor/vov_code_annotation.h"
#include "docs/editor/vov_code_annotation_line_component.h"
#include "graphics/lookandfeel/theme_colour.h"

#include <cmath>

// Draws an annotation's mark and keeps the flag that says whether its message is shown. A click
// flips the flag here, and the band reads it back through isMessageShown() when it next paints, so
// the two share no other state.
VovCodeAnnotationButtonComponent::VovCodeAnnotationButtonComponent(VovCodeAnnotation &annotation)
    : annotation_(annotation) {
    setAlwaysOnTop(true);
}

void VovCodeAnnotationButtonComponent::mouseUp(const juce::MouseEvent &e) {
    // A release that belongs to another component must not toggle the message.
    if (e.eventComponent != this)
        return;
    messageShown_ = !messageShown_;
    annotation_.getBand().repaint();
}

void VovCodeAnnotationButtonComponent::paint(juce::Graphics &g) {
    const juce::Font font = annotation_.getOwner().getEditor().getFont();
    g.setColour(qor::theme_colour("qorwindow_errorbackground"));
    g.fillEllipse(1.0f, 1.0f, float(getWidth() - 2), float(getHeight() - 2));
    g.setColour(qor::theme_colour("qorwindow_errortext"));
    g.setFont(font);
    // For a 20 pixel button and a 6 pixel mark, x is 10 - 3 = 7.
    const int x = int(std::lround(getWidth() / 2.0 - font.getStringWidthFloat("!") / 2.0));
    g.drawSingleLineText("!", x, int(font.getAscent()) + 1, juce::Justification::left);
}
