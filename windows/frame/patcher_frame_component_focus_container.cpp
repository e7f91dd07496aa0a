/*
** windows/frame/patcher_frame_component_focus_container.cpp
** The frame's focus container: the focus goes back to what last had it
** inside, or to the active canvas; a focus arriving inside activates the
** active view.
*/
#include "windows/frame/patcher_frame_component_focus_container.h"

#include "windows/frame/patcher_frame_component.h"

#include "qor/attr.h"
#include "qor/message.h"
#include "qor/symbol.h"

PatcherFrameComponentFocusContainer::PatcherFrameComponentFocusContainer(PatcherFrameComponent *frame)
    : frame_(frame) {
    setInterceptsMouseClicks(false, true);
    setWantsKeyboardFocus(true);
    juce::Desktop::getInstance().addFocusChangeListener(this);
}

PatcherFrameComponentFocusContainer::~PatcherFrameComponentFocusContainer() {
    juce::Desktop::getInstance().removeFocusChangeListener(this);
}

void PatcherFrameComponentFocusContainer::globalFocusChanged(juce::Component *focused) {
    if (!focused || (focused != this && !isParentOf(focused)))
        return;
    if (focused != this)
        lastFocused_ = focused;
    object *view = frame_->getActivePatcherview();
    if (view && object_attr_getlong(view, gensym("active")) == 0)
        object_method(view, gensym("activate"), reinterpret_cast<void *>(qlong(1)));
}

void PatcherFrameComponentFocusContainer::focusGained(FocusChangeType) {
    if (auto *last = lastFocused_.getComponent()) {
        if (last->isShowing())
            last->grabKeyboardFocus();
        return;
    }
    if (auto *canvas = frame_->getActivePatcherComponent())
        canvas->grabKeyboardFocus();
}
