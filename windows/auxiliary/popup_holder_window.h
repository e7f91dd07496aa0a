/*
** windows/auxiliary/popup_holder_window.h
** The borderless, floating desktop window of a pop-up holder: it shows a
** patcher view's canvas, which it never owns.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PopupHolderWindow : public juce::Component {
public:
    PopupHolderWindow(juce::Component *content, juce::Colour border, float thickness, float corner);
    ~PopupHolderWindow() override;

    void showAt(juce::Rectangle<int> screenBounds);
    void paintOverChildren(juce::Graphics &g) override;
    void resized() override;

private:
    juce::Component::SafePointer<juce::Component> content;
    juce::Colour border;
    float thickness;
    float corner;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PopupHolderWindow)
};
