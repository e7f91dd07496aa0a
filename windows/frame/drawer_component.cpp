/*
** windows/frame/drawer_component.cpp
** The drawer: its width from its controller, and the content it shows.
*/
#include "windows/frame/drawer_component.h"

#include "windows/frame/patcher_frame_component.h"

#include "qor/attr.h"
#include "qor/symbol.h"

// The controller keeps the width; a view without one keeps its own
// "drawerwidth".
DrawerComponent::DrawerComponent(PatcherFrameComponent *frame) : frame_(frame) {
    object *view = frame->getPatcherview();
    controller_ = view ? static_cast<object *>(object_attr_getobj(view, gensym("drawercontroller"))) : nullptr;
    object *from = controller_ ? controller_ : view;
    const int width = from ? int(object_attr_getlong(from, gensym("drawerwidth"))) : 0;
    setSize(width > 0 ? width : 0, frame->getHeight());
    savedWidth_ = getWidth();
}

void DrawerComponent::storeWidth(int width) {
    savedWidth_ = width;
    if (controller_)
        object_attr_setlong(controller_, gensym("drawerwidth"), width);
}

void DrawerComponent::setContentComponent(juce::Component *content) {
    if (content == content_.getComponent())
        return;
    if (auto *old = content_.getComponent())
        removeChildComponent(old);
    content_ = content;
    if (content) {
        content->setTopLeftPosition(0, 0);
        addAndMakeVisible(content);
    }
    resized();
}

void DrawerComponent::resized() {
    if (auto *content = content_.getComponent())
        content->setBounds(getLocalBounds());
}
