/*
** windows/frame/patcher_frame_tabs.cpp
** The frame's tabs and the views it answers for: the tab component takes
** the canvas's place while the patcher has tabs.
*/
#include "windows/frame/patcher_frame_component.h"

#include "qor/message.h"
#include "qor/symbol.h"

#include "patcherview/canvas/patcher_component.h"

object *PatcherFrameComponent::getActivePatcherview() const { return patcherview_; }

juce::Component *PatcherFrameComponent::getActivePatcherComponent() const {
    object *view = getActivePatcherview();
    if (!view)
        return nullptr;
    return static_cast<PatcherComponent *>(object_method(view, gensym("patchercomponent")));
}

juce::Component *PatcherFrameComponent::getComponentForPatcher() const {
    if (auto *tabs = tabComponent_.getComponent())
        return tabs;
    return patcherComponent_.getComponent();
}

void PatcherFrameComponent::updateTabs() {}
