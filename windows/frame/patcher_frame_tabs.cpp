/*
** windows/frame/patcher_frame_tabs.cpp
** The frame's tabs and the views it answers for: the tab component takes
** the canvas's place while the patcher has tabs, and gives it back when
** the last tab goes.
*/
#include "windows/frame/patcher_frame_component.h"

#include "windows/frame/patcher_frame_component_focus_container.h"
#include "windows/frame/tabs/patcher_tabbed_component.h"

#include "patcher/tabs/patcher_tabs.h"
#include "patcherview/canvas/patcher_component.h"

#include "qor/linklist.h"
#include "qor/message.h"
#include "qor/symbol.h"

namespace {

bool has_tabs(object *patcher) {
    linklist *tabs = jpatcher_gettabs(patcher);
    return tabs && linklist_getsize(tabs) > 0;
}

} // namespace

object *PatcherFrameComponent::getActivePatcherview() const {
    if (auto *tabs = dynamic_cast<PatcherTabbedComponent *>(tabComponent_.getComponent()))
        if (object *current = tabs->getCurrentTabPatcherview())
            return current;
    return patcherview_;
}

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

// The one swaps for the other at the same place among the container's
// children, so that the bars stay in front of whichever shows.
void PatcherFrameComponent::updateTabs() {
    auto *canvas = dynamic_cast<PatcherComponent *>(patcherComponent_.getComponent());
    object *p = canvas ? canvas->getPatcher() : nullptr;
    if (!p)
        return;
    const bool tabbed = has_tabs(p);
    auto *tabs = dynamic_cast<PatcherTabbedComponent *>(tabComponent_.getComponent());
    if (tabs && !tabbed) {
        tabComponent_ = nullptr;
        tabs->clearTabs();
        const int index = focusContainer_->getIndexOfChildComponent(tabs);
        focusContainer_->removeChildComponent(tabs);
        focusContainer_->addAndMakeVisible(canvas, index);
        tabs->removeComponentListener(this);
        delete tabs;
        resized();
        return;
    }
    if (!tabbed)
        return;
    if (!tabs) {
        tabs = new PatcherTabbedComponent(canvas->getPatcherView());
        tabs->setTabBarDepth(tabBarDepth);
        tabs->addComponentListener(this);
        const int index = focusContainer_->getIndexOfChildComponent(canvas);
        focusContainer_->removeChildComponent(canvas);
        focusContainer_->addAndMakeVisible(tabs, index);
        tabComponent_ = tabs;
        resized();
    }
    tabs->updateTabs();
}
