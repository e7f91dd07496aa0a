/*
** docs/editor/vov_code_annotation_line_component.cpp
** The band: the message, then a glassy gradient and two hairlines over
** the whole band, all of it only while the button shows the message.
*/
#include "docs/editor/vov_code_annotation_line_component.h"

#include "docs/editor/convert_tabs.h"
#include "docs/editor/vov_code_annotation.h"
#include "docs/editor/vov_code_annotation_button_component.h"
#include "graphics/lookandfeel/theme_colour.h"

#include <cmath>

// Paints the message and gloss of one annotation over the row where that annotation puts it. It
// stores no text or visibility of its own but asks the annotation and its button at each paint, so
// a change there shows after a repaint.
VovCodeAnnotationLineComponent::VovCodeAnnotationLineComponent(VovCodeAnnotation &annotation)
    : annotation_(annotation) {
    setAlwaysOnTop(true);
}

int VovCodeAnnotationLineComponent::textStart() const {
    VovCodeEditorComponent &e = annotation_.getOwner().getEditor();
    const juce::String line = e.getDocument().getLine(annotation_.getLine() - 1).trimCharactersAtEnd("\r\n");
    const int length = convertTabs(line, e.getTabSize()).length();
    // With 10 characters of 7.2 pixels, 7.2 * 12 = 86.4 rounds to 86, and the message may start at
    // 90.
    return int(std::lround(e.getCharWidth() * float(length + 2))) + 4;
}

void VovCodeAnnotationLineComponent::paint(juce::Graphics &g) {
    if (!annotation_.getButton().isMessageShown())
        return;
    const float w = float(getWidth()), h = float(getHeight());
    const int x0 = textStart();
    // When the annotated text leaves no room, the message is dropped but the gloss is still drawn.
    if (getWidth() - x0 > 0) {
        g.setFont(annotation_.getOwner().getEditor().getFont());
        g.setColour(qor::theme_colour("qorwindow_posttext"));
        // One line, squeezed to no less than 85% of its width before it is cut short.
        g.drawFittedText(annotation_.shownText(), x0, 0, getWidth() - x0, getHeight(),
                         juce::Justification::right, 1, 0.85f);
    }
    juce::ColourGradient gradient(juce::Colour(255, 255, 255).withAlpha(juce::uint8(204)), 0, 0,
                                  juce::Colour(46, 46, 46).withAlpha(juce::uint8(25)), 0, h, false);
    // The two close stops make a sharp edge at mid-height: in a 20 pixel band they lie at 9.6 and
    // 10.4.
    gradient.addColour(0.48, juce::Colour(193, 193, 193).withAlpha(juce::uint8(38)));
    gradient.addColour(0.52, juce::Colour(46, 46, 46).withAlpha(juce::uint8(25)));
    g.setGradientFill(gradient);
    g.fillRect(0.0f, 0.0f, w, h);
    g.setColour(juce::Colour(229, 229, 229));
    g.drawLine(0, 0, w, 0);
    g.setColour(juce::Colour(209, 209, 209));
    g.drawLine(0, h, w, h);
}
