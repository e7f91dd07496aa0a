/*
** styles/colorpanel/colour_text_button.cpp
** The picker's buttons keep their own look, so a theme's button font does
** not crowd the short row.
*/
#include "styles/colorpanel/colour_text_button.h"

#include "graphics/lookandfeel/system_font.h"

juce::Font ColourTextButton::ColourTextButtonLookAndFeel::getTextButtonFont(juce::TextButton &, int) {
    return qor::system_font(11.0f, true);
}

ColourTextButton::ColourTextButton(const juce::String &text, int buttonId) : juce::TextButton(text), id(buttonId) {
    setLookAndFeel(&look);
}

ColourTextButton::~ColourTextButton() { setLookAndFeel(nullptr); }
