/*
** graphics/lookandfeel/tab_bar_extras_button.h
** The button at the end of a tab bar whose tabs do not all fit: a
** double chevron that opens the menu of the hidden tabs. Being a class
** of our own, the tab bar that owns it can tell it from its tab buttons
** and give it the menu the window wants.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class TabBarExtrasButton : public juce::Button {
public:
    TabBarExtrasButton();

    void paintButton(juce::Graphics &, bool isHighlighted, bool isDown) override;
};
