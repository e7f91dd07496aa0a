/*
** styles/colorpanel/colour_text_button.h
** A button of the picker's row, with its id and a look whose text is the
** interface font at 11 points, bold.
*/
#pragma once

#include "graphics/lookandfeel/qor_look_and_feel.h"

class ColourTextButton : public juce::TextButton {
public:
    class ColourTextButtonLookAndFeel : public QorLookAndFeel {
    public:
        juce::Font getTextButtonFont(juce::TextButton &, int buttonHeight) override;
    };

    ColourTextButton(const juce::String &text, int id);
    ~ColourTextButton() override;

    int getId() const { return id; }

private:
    int id;
    ColourTextButtonLookAndFeel look;
};
