/*
** patcherview/components/patchline_badge_component.cpp
** The watchpoint or disabled badge of a line.
*/
#include "patcherview/components/patchline_badge_component.h"

#include "patcherview/components/patchline_component.h"

juce::Colour PatchlineBadgeComponent::monitorColour, PatchlineBadgeComponent::breakColour,
    PatchlineBadgeComponent::postColour, PatchlineBadgeComponent::disabledColour;

PatchlineBadgeComponent::PatchlineBadgeComponent(PatchlineComponent *line)
    : ZoomableComponent(line->getZoomController()), line_(line) {}
PatchlineBadgeComponent::~PatchlineBadgeComponent() = default;
void PatchlineBadgeComponent::paint(juce::Graphics &, const juce::AffineTransform &) {}
void PatchlineBadgeComponent::getBoundsCanvasRelative(double &x, double &y, double &w, double &h) { x = y = w = h = 0; }
void PatchlineBadgeComponent::changeListenerCallback(juce::ChangeBroadcaster *) {}
PatchlineBadgeComponent::Look PatchlineBadgeComponent::computeLook() const { return {}; }
