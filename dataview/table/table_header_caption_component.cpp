/*
** dataview/table/table_header_caption_component.cpp
** A column header's caption: its font and its paint.
*/
#include "dataview/table/table_header_caption_component.h"
#include "styles/colors/jcolor_juce.h"

#include "qor/help.h"
#include "qor/symbol.h"

// Draws a column caption as a single line of text on a filled background. It takes no mouse
// clicks, and its static font is shared with the code that sizes the window.
TableHeaderCaptionComponent::TableHeaderCaptionComponent(const juce::String &t) : text(t) {
    setInterceptsMouseClicks(false, false);
}

juce::Font TableHeaderCaptionComponent::captionFont() {
    symbol *name = systemfontsym();
    return juce::Font(juce::String::fromUTF8(name ? name->name : ""), 12.0f, juce::Font::bold);
}

void TableHeaderCaptionComponent::paint(juce::Graphics &g) {
    // Fallbacks, which stand if the lookups below leave them unchanged.
    juce::Colour background = juce::Colours::darkgrey, foreground = juce::Colours::white;
    jcolor_getjucecolor(gensym("toolbar_background_active"), background);
    jcolor_getjucecolor(gensym("toolbar_enabled_off"), foreground);
    g.fillAll(background);
    g.setColour(foreground);
    g.setFont(captionFont());
    // Starts 7 pixels in, matching the tracker's kCaptionMargin.
    g.drawText(text, juce::Rectangle<int>(7, 0, getWidth() - 7, getHeight()), juce::Justification::centredLeft, false);
}
