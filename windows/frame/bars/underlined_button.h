/*
** windows/frame/bars/underlined_button.h
** A text button that looks like a link and opens nothing itself: its
** owner hears the click through the button's listeners (the find bar's
** "Select All", "Prev" and "Next", the browser's links).
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class UnderlinedButton : public juce::HyperlinkButton {
public:
    UnderlinedButton(const juce::String &text, const juce::URL &url);

protected:
    void clicked() override;
};
