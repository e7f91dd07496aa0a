/*
** patcherview/canvas/patcher_keyboard_focus_traverser.h
** Where Tab moves the keyboard focus in a canvas: in a locked patcher
** along the chain the boxes name in "nextfocus" and "prevfocus", else
** back to the content component.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PatcherComponent;

class PatcherKeyboardFocusTraverser : public juce::KeyboardFocusTraverser {
public:
    explicit PatcherKeyboardFocusTraverser(PatcherComponent *canvas);

    juce::Component *getNextComponent(juce::Component *current) override;
    juce::Component *getPreviousComponent(juce::Component *current) override;
    juce::Component *getDefaultComponent(juce::Component *) override;

private:
    PatcherComponent *canvas_;
};
