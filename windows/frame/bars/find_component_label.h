/*
** windows/frame/bars/find_component_label.h
** A result label of the find bar ("3 of 12", "in 2 subpatchers"): a
** press on it asks the bar to tell the find master where the label
** stands, so that the master can open a menu under it.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class FindComponent;

class FindComponentLabel : public juce::Label {
public:
    FindComponentLabel(const juce::String &name, const juce::String &text, FindComponent *bar);

    // Sets the height when it is 0 or more, then a width that fits the text.
    void changeWidthToFitText(int height);

    void mouseDown(const juce::MouseEvent &) override;

private:
    FindComponent *bar_;
};
