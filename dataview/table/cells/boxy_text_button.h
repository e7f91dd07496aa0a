/*
** dataview/table/cells/boxy_text_button.h
** The side button of a label cell ("choose", "set", "clear", "view",
** "scan", "edit"), its text in the interface font in bold, sized to the
** button's height.
*/
#pragma once

#include "graphics/lookandfeel/qor_look_and_feel.h"

#include <juce_gui_basics/juce_gui_basics.h>

class BoxyTextButton : public juce::TextButton {
public:
    class BoxyTextButtonLookAndFeel : public QorLookAndFeel {
    public:
        juce::Font getTextButtonFont(juce::TextButton &button, int height) override;
    };

    BoxyTextButton();
    ~BoxyTextButton() override;

private:
    BoxyTextButtonLookAndFeel look_;
};
