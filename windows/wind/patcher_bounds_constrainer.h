/*
** windows/wind/patcher_bounds_constrainer.h
** The size constrainer of a document window: while the user resizes a
** patcher window its size limits apply to the patcher's canvas inside
** the window frame rather than to the whole window, and the edge the user
** does not drag stays where it was.
*/
#pragma once

#include "qor/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PatcherBoundsConstrainer : public juce::ComponentBoundsConstrainer {
public:
    // Asks the owner "getframecomponent" for the frame the limits are
    // measured in; a window without one is constrained as a whole.
    explicit PatcherBoundsConstrainer(object *owner);

    void checkBounds(juce::Rectangle<int> &bounds, const juce::Rectangle<int> &previousBounds,
                     const juce::Rectangle<int> &limits, bool isStretchingTop,
                     bool isStretchingLeft, bool isStretchingBottom,
                     bool isStretchingRight) override;

    // Lets the frame go before the window that holds it is taken apart.
    void forgetFrame();

private:
    juce::Component::SafePointer<juce::Component> frame_;
};
