/*
** dataview/table/boxy_text_button.cpp
** The label cell's side button.
*/
#include "dataview/table/cells/boxy_text_button.h"

#include "graphics/lookandfeel/system_font.h"

// Gives the button bold text at 0.6 of its height, capped at 15: a height of 20 gives 12, and 25
// or more gives 15.
juce::Font BoxyTextButton::BoxyTextButtonLookAndFeel::getTextButtonFont(juce::TextButton &button, int) {
    return qor::system_font(juce::jmin(0.6f * float(button.getHeight()), 15.0f), true);
}

BoxyTextButton::BoxyTextButton() : juce::TextButton(juce::String(), juce::String()) { setLookAndFeel(&look_); }

// look_ is destroyed before the base class, so the button must let go of it here.
BoxyTextButton::~BoxyTextButton() { setLookAndFeel(nullptr); }
