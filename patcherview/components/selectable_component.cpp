/*
** patcherview/components/selectable_component.cpp
** The selectable base of box and patch-line components.
*/
#include "patcherview/components/selectable_component.h"

#include "patcherview/canvas/patcher_component.h"

// Supplies the defaults for selectable components: a null canvas means no zoom controller,
// selection is allowed, and selection changes and painting do nothing until a subclass overrides
// them.
SelectableComponent::SelectableComponent(PatcherComponent *canvas)
    : ZoomableComponent(canvas ? canvas->getZoomController() : nullptr), canvas_(canvas) {}

SelectableComponent::~SelectableComponent() = default;

bool SelectableComponent::canSelect() { return true; }

void SelectableComponent::selectionStatusChanged(bool) {}

void SelectableComponent::paint(juce::Graphics &, const juce::AffineTransform &) {}
