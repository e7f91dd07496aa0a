/*
** patcherview/canvas/patcher_layer_component.cpp
** A layer of the canvas. Layers pass clicks to what they hold and take
** none themselves, so that the empty parts of every layer reach the
** canvas below.
*/
#include "patcherview/canvas/patcher_layer_component.h"

PatcherLayerComponent::PatcherLayerComponent() { setInterceptsMouseClicks(false, true); }

PatcherLayerComponent::~PatcherLayerComponent() { setCachedComponentImage(nullptr); }

void PatcherLayerComponent::setBufferLayerToImage(bool buffer) {
    setCachedComponentImage(buffer ? new PatcherLayerComponentImage(*this) : nullptr);
}

PatcherLayerComponent::PatcherLayerComponentImage *PatcherLayerComponent::getLayerImage() const {
    return dynamic_cast<PatcherLayerComponentImage *>(getCachedComponentImage());
}
