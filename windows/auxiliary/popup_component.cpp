/*
** windows/auxiliary/popup_component.cpp
** The print object's bubble.
*/
#include "windows/auxiliary/popup_component.h"

#include "patcherview/components/box_component.h"

namespace {
// Sets up a timed message bubble once in the constructor, then lets show place it at its weakly
// held box as often as needed.
const juce::Colour kLampLit(255, 230, 128), kLampUnlit(153, 153, 153);
constexpr int kFadeOutMs = 250, kDurationMs = 1500;
} // namespace

PopupComponent::PopupComponent(BoxComponent *box) : box_(box) {
    setInterceptsMouseClicks(true, true);
    setUseActivityIndicator(true, kLampLit, kLampUnlit, false);
    setFadeTimes(0, kFadeOutMs);
    setDuration(kDurationMs);
    setShowArrow(true);
    setDistance(1);
}

PopupComponent::~PopupComponent() = default;

BoxComponent *PopupComponent::getBoxComponent() const {
    return dynamic_cast<BoxComponent *>(box_.getComponent());
}

void PopupComponent::show(const juce::String &text) {
    // A bubble that is reused is already on the desktop, so a repeated show goes straight to
    // showAt with the new text.
    if (!isOnDesktop())
        addToDesktop(kDesktopFlags);
    showAt(box_.getComponent(), text);
}
