/*
** windows/frame/bars/underlined_button.cpp
** The link-style text button whose own click does nothing.
*/
#include "windows/frame/bars/underlined_button.h"

UnderlinedButton::UnderlinedButton(const juce::String &text, const juce::URL &url)
    : juce::HyperlinkButton(text, url) {}

void UnderlinedButton::clicked() {}
