/*
** patcherview/canvas/patcher_component.cpp
** The least canvas of a view: a plain component with the view's zoom.
*/
#include "patcherview/canvas/patcher_component.h"

#include <cmath>

PatcherComponent::PatcherComponent(object *patcher, object *patcherview)
    : patcher_(patcher), view_(patcherview) {
    setComponentID("PatcherComponent");
    setOpaque(false);
    setWantsKeyboardFocus(true);
}

PatcherComponent::~PatcherComponent() = default;

void PatcherComponent::initBoundsAndVisibility() {}

bool PatcherComponent::setZoomFactor(double zoom) {
    if (!(zoom > 0) || !std::isfinite(zoom))
        return false;
    zoom_ = zoom;
    return true;
}

juce::Point<double> PatcherComponent::componentPositionToCanvas(juce::Point<float> position) const {
    return {position.x / zoom_, position.y / zoom_};
}

PatcherComponent *PatcherComponent::getTopLevelPatcherComponent() {
    PatcherComponent *top = this;
    for (auto *c = getParentComponent(); c; c = c->getParentComponent())
        if (auto *canvas = dynamic_cast<PatcherComponent *>(c))
            top = canvas;
    return top;
}
