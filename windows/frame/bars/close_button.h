/*
** windows/frame/bars/close_button.h
** A small round button with a cross (the find bar's "Done", the
** completion list's): it never takes the keyboard focus, and a click
** neither grabs the focus nor brings it to the front. It is drawn in the
** theme's colours whatever colours its owner offers.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class CloseButton : public juce::Button {
public:
    explicit CloseButton(const juce::String &name);

    // Only repaints: the look follows the theme.
    void setColours(juce::Colour normal, juce::Colour over, juce::Colour down);

protected:
    void paintButton(juce::Graphics &, bool highlighted, bool down) override;
};
