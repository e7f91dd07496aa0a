/*
** windows/frame/patcher_frame_drawer.cpp
** The frame's drawer: opening it (the window grows by its width) and
** closing it, and the divider's drag, which resizes it or, dragged almost
** shut, closes it.
*/
#include "windows/frame/patcher_frame_component.h"

#include "windows/frame/divider_component.h"
#include "windows/frame/drawer_component.h"

void PatcherFrameComponent::openDrawer(juce::Component *content) {
    if (!drawer_) {
        drawer_ = std::make_unique<DrawerComponent>(this);
        addChildComponent(*drawer_);
        divider_ = std::make_unique<DividerComponent>(drawer_.get(), this);
        addChildComponent(*divider_);
    }
    cancelCurrentWindowAnimation();
    drawer_->setContentComponent(content);
    layout(0);
    if (drawerOpen_)
        return;
    drawerOpen_ = true;
    cannotGrow_ = false;
    divider_->setVisible(!kiosk_);
    drawer_->setVisible(!kiosk_);
    resizeAnchor_ = drawer_.get();
    drawer_->setSize(drawer_->getSavedWidth(), drawer_->getHeight());
    updateWindowBounds();
}

void PatcherFrameComponent::closeDrawer() {
    if (!drawer_ || !drawerOpen_)
        return;
    cancelCurrentWindowAnimation();
    drawerOpen_ = false;
    resizeAnchor_ = drawer_.get();
    updateWindowBounds();
}

int PatcherFrameComponent::getDrawerWidth() const {
    return drawer_ && drawerOpen_ ? drawer_->getWidth() : 0;
}

// Toolbars slid in over the patcher would stand in the way of the drag.
void PatcherFrameComponent::dividerBarDragStart() {
    if (toolbarMode_ != PatcherToolbarComponent::dynamicToolbars)
        return;
    for (int position : {3, 2, 1, 0})
        if (toolbars_[position]->isShown())
            toolbars_[position]->hideDynamicToolbar(true);
}

// A layout given 0 keeps the drawer's width; a drag all the way to the
// right must leave it at 0, so that the release closes it.
void PatcherFrameComponent::dividerBarDragged(int newWidth, int) {
    if (drawer_ && newWidth == 0)
        drawer_->setSize(0, drawer_->getHeight());
    layout(newWidth);
}

void PatcherFrameComponent::dividerBarDragStop(const juce::Rectangle<int> &) {
    if (!drawer_)
        return;
    if (drawer_->getWidth() < drawerCloseWidth)
        closeDrawer();
    else
        drawer_->storeWidth(drawer_->getWidth());
}
