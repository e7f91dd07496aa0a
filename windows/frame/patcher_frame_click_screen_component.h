/*
** windows/frame/patcher_frame_click_screen_component.h
** A transparent screen over a patcher window's canvas that catches clicks
** for an owner (which hears "clickinscreen"), its children taking none.
*/
#pragma once

#include "qor/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PatcherFrameComponent;

class PatcherFrameClickScreenComponent : public juce::Component {
public:
    PatcherFrameClickScreenComponent(PatcherFrameComponent *frame, object *owner);
    void mouseDown(const juce::MouseEvent &e) override;

private:
    PatcherFrameComponent *frame_;
    object *owner_;
};
