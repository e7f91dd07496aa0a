/*
** windows/frame/bars/check_box_toggle_button.h
** The program's check box: a toggle button drawn as a small square with a
** cross when on, in a theme colour its owner names (the message bar, the
** check box cells of tables, the autosave-snapshot toolbar item). A name
** the theme does not know paints nothing visible, so every owner sets one.
*/
#pragma once

#include "qor/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

class CheckBoxToggleButton : public juce::ToggleButton {
public:
    explicit CheckBoxToggleButton(const juce::String &label);

    void paintButton(juce::Graphics &, bool highlighted, bool down) override;

    void setFont(const juce::Font &font);
    const juce::Font &getFont() const { return font_; }
    // The theme colour of the box, cross and label.
    void setColourName(symbol *name);
    symbol *getColourName() const { return colour_name_; }

private:
    juce::Font font_;
    symbol *colour_name_;
};
