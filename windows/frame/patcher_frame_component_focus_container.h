/*
** windows/frame/patcher_frame_component_focus_container.h
** The component filling a patcher window's frame that holds the canvas
** (or tabs), the toolbars and the bar slots: it gives the focus back to
** what last had it inside, and activates the view when the focus enters.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PatcherFrameComponent;

class PatcherFrameComponentFocusContainer : public juce::Component, public juce::FocusChangeListener {
public:
    explicit PatcherFrameComponentFocusContainer(PatcherFrameComponent *frame);
    ~PatcherFrameComponentFocusContainer() override;

    void globalFocusChanged(juce::Component *focused) override;
    void focusGained(FocusChangeType cause) override;
    juce::Component *getLastFocused() const { return lastFocused_.getComponent(); }

private:
    PatcherFrameComponent *frame_;
    juce::Component::SafePointer<juce::Component> lastFocused_;
};
