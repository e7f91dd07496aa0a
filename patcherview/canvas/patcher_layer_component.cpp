/*
** patcherview/canvas/patcher_layer_component.cpp
** A layer of the canvas.
*/
#include "patcherview/canvas/patcher_layer_component.h"

PatcherLayerComponent::PatcherLayerComponent() = default;

PatcherLayerComponent::~PatcherLayerComponent() { setCachedComponentImage(nullptr); }

void PatcherLayerComponent::setBufferLayerToImage(bool buffer) {
    setCachedComponentImage(buffer ? new PatcherLayerComponentImage(*this) : nullptr);
}

PatcherLayerComponent::PatcherLayerComponentImage *PatcherLayerComponent::getLayerImage() const {
    return dynamic_cast<PatcherLayerComponentImage *>(getCachedComponentImage());
}
