/*
** patcherview/canvas/patcher_keyboard_focus_traverser.h
** Where Tab moves the keyboard focus in a canvas: in a locked patcher
** along the chain the boxes name in "nextfocus" and "prevfocus" (a
** scripting name, else a box id), else back to the content component
** (Tab) or the patcher component (Shift-Tab), which hands the focus on
** to the content component.
*/
#pragma once

#include "qor/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PatcherComponent;

class PatcherKeyboardFocusTraverser : public juce::KeyboardFocusTraverser {
public:
    // The component showing a box on a canvas, or null: the canvas's box
    // table unless another lookup is set (null restores the table).
    using BoxComponentLookup = juce::Component *(*)(PatcherComponent *canvas, object *box);
    static void setBoxComponentLookup(BoxComponentLookup lookup);
    static BoxComponentLookup getBoxComponentLookup();

    explicit PatcherKeyboardFocusTraverser(PatcherComponent *canvas);

    juce::Component *getNextComponent(juce::Component *current) override;
    juce::Component *getPreviousComponent(juce::Component *current) override;
    // Always null: the view decides where the focus first goes.
    juce::Component *getDefaultComponent(juce::Component *) override;

private:
    juce::Component *componentForBox(object *box) const;
    object *boxOfComponent(juce::Component *c) const;
    juce::Component *follow(juce::Component *current, symbol *attribute,
                            juce::Component *fallback) const;

    PatcherComponent *canvas_;
};
