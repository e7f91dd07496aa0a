/*
** windows/frame/patcher_frame_bars.cpp
** The frame's bar slots under the top toolbar: the palette slot, the find
** bar and the message bar with the patcher's first pending message.
*/
#include "windows/frame/patcher_frame_component.h"

#include "windows/frame/patcher_frame_bar_container_component.h"
#include "windows/frame/patcher_frame_component_focus_container.h"

namespace {

bool has_focus_within(const juce::Component *c) {
    return c && (c->hasKeyboardFocus(true));
}

} // namespace

void PatcherFrameComponent::makeBars() {
    PatcherToolbarComponent *top = toolbars_[1].get();
    paletteSlot_ = std::make_unique<PatcherFrameBarContainerComponent>(this, top, nullptr);
    findBar_ = std::make_unique<juce::Component>("find");
    findSlot_ = std::make_unique<PatcherFrameBarContainerComponent>(this, paletteSlot_.get(),
                                                                    findBar_.get());
    messageBar_ = std::make_unique<juce::Component>("message");
    messageSlot_ = std::make_unique<PatcherFrameBarContainerComponent>(this, findSlot_.get(),
                                                                       messageBar_.get());
}

bool PatcherFrameComponent::isFindVisible() const {
    return findSlot_ && findSlot_->getBarComponent() && findSlot_->isShown();
}

// Nothing ever fills the palette slot here.
bool PatcherFrameComponent::isFormatPaletteVisible() const {
    return paletteSlot_ && paletteSlot_->getBarComponent() && paletteSlot_->isShown();
}

bool PatcherFrameComponent::anyTopBarsHaveFocus() const {
    return has_focus_within(findSlot_.get()) || has_focus_within(paletteSlot_.get()) ||
           has_focus_within(messageSlot_.get());
}

void PatcherFrameComponent::setFindVisible(bool visible, bool) {
    if (!findBar_)
        return;
    const bool hadFocus = has_focus_within(findBar_.get());
    findBar_->setVisible(true);
    findSlot_->animateBar(visible, findBarMs);
    if (hadFocus && !visible)
        if (auto *canvas = patcherComponent_.getComponent())
            canvas->grabKeyboardFocus();
    layout(0);
}

void PatcherFrameComponent::updateObtrusiveErrors() {}
