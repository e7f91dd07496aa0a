/*
** windows/frame/patcher_frame_bar_container_component.h
** A bar slot under a patcher window's top toolbar (the palette, the find
** bar, the message bar): it spans the room between the left and right
** toolbars, hangs under the component above, and slides its bar down
** into view or up under that component. The bar is not owned.
*/
#pragma once

#include "windows/frame/component_positioner.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class PatcherFrameComponent;

class PatcherFrameBarContainerComponent : public juce::Component {
public:
    PatcherFrameBarContainerComponent(PatcherFrameComponent *frame, juce::Component *above,
                                      juce::Component *bar);
    ~PatcherFrameBarContainerComponent() override;

    void setBarComponent(juce::Component *bar);
    juce::Component *getBarComponent() const { return bar_; }
    // Slides the slot to its shown or hidden place over the duration;
    // nothing when it already is (or is going) there.
    void animateBar(bool show, int durationMs);
    bool isShown() const { return shown_; }

    void paint(juce::Graphics &g) override;
    void resized() override;

private:
    void placeTop();

    PatcherFrameComponent *frame_;
    bool shown_ = false;
    juce::Component *bar_ = nullptr;
    std::unique_ptr<ComponentPositioner> left_, top_, right_;
    juce::Image snapshot_;
};
