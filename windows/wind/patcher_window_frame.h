/*
** windows/wind/patcher_window_frame.h
** What a patcher window's frame (the toolbars, tabs and drawer around a
** patcher's canvas) answers about its layout: where the canvas lies for
** given window content bounds, and what window content bounds a canvas
** rectangle needs. The frame component derives from this besides its
** toolkit component, so that a resize can be measured against the canvas.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PatcherWindowFrame {
public:
    virtual ~PatcherWindowFrame() = default;
    virtual juce::Rectangle<int>
    getPatcherComponentBoundsForWindowBounds(juce::Rectangle<int> windowContent) = 0;
    virtual juce::Rectangle<int> getBoundsForPatcherComponentBounds(juce::Rectangle<int> patcher) = 0;
};
