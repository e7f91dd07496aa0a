/*
** patcherview/components/patchline_message_animation.cpp
** The travelling dot of a line the message debugger stops at.
*/
#include "patcherview/components/patchline_message_animation.h"

#include "patcherview/components/patchline_badge_component.h"
#include "patcherview/components/patchline_component.h"

PatchlineMessageAnimation::PatchlineMessageAnimation(PatchlineComponent *line, PatchlineBadgeComponent *badge)
    : ZoomableComponent(line->getZoomController()), line_(line), badge_(badge) {}
PatchlineMessageAnimation::~PatchlineMessageAnimation() { stopTimer(); }
void PatchlineMessageAnimation::triggerBreakpointAnimation() {}
void PatchlineMessageAnimation::triggerContinueAnimation() {}
void PatchlineMessageAnimation::updatePath() {}
void PatchlineMessageAnimation::paint(juce::Graphics &, const juce::AffineTransform &) {}
void PatchlineMessageAnimation::getBoundsCanvasRelative(double &x, double &y, double &w, double &h) { x = y = w = h = 0; }
void PatchlineMessageAnimation::timerCallback() {}
void PatchlineMessageAnimation::changeListenerCallback(juce::ChangeBroadcaster *) {}
float PatchlineMessageAnimation::getPathLength() const { return path_.getLength(); }
PatchlineBadgeComponent *PatchlineMessageAnimation::getBadge() const { return dynamic_cast<PatchlineBadgeComponent *>(badge_.getComponent()); }
float PatchlineMessageAnimation::badgeDistanceOrMiddle() const { return 0; }
