/*
** windows/frame/patcher_frame_click_screen_component.cpp
** The click screen: every click on it goes to its owner.
*/
#include "windows/frame/patcher_frame_click_screen_component.h"

#include "qor/message.h"
#include "qor/symbol.h"

PatcherFrameClickScreenComponent::PatcherFrameClickScreenComponent(PatcherFrameComponent *frame,
                                                                   object *owner)
    : frame_(frame), owner_(owner) {
    setInterceptsMouseClicks(true, false);
}

void PatcherFrameClickScreenComponent::mouseDown(const juce::MouseEvent &) {
    if (owner_)
        object_method(owner_, gensym("clickinscreen"));
}
