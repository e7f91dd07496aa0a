/*
** windows/frame/patcher_frame_click_screen.cpp
** The frame's click screen: placed over the canvas, and over the toolbars
** on the sides its owner did not ask to keep free.
*/
#include "windows/frame/patcher_frame_component.h"

#include "windows/frame/patcher_frame_click_screen_component.h"

void PatcherFrameComponent::addClickScreen(object *owner, juce::BorderSize<int> sides) {
    clickScreenSides_ = sides;
    clickScreen_ = std::make_unique<PatcherFrameClickScreenComponent>(this, owner);
    sizeClickScreen();
    addAndMakeVisible(*clickScreen_);
    setAlwaysOnTop(true);
}

void PatcherFrameComponent::removeClickScreen() { clickScreen_.reset(); }

void PatcherFrameComponent::sizeClickScreen() {
    if (!clickScreen_)
        return;
    const int x = clickScreenSides_.getLeft() ? toolbars_[2]->getWidth() : 0;
    const int y = (clickScreenSides_.getTop() ? toolbars_[1]->getHeight() : 0) + getHeightOfAllTopBars();
    const int w = getWidth() - x - (clickScreenSides_.getRight() ? toolbars_[3]->getWidth() : 0);
    const int h = getHeight() - y - (clickScreenSides_.getBottom() ? toolbars_[0]->getHeight() : 0);
    clickScreen_->setBounds(x, y, w, h);
}
