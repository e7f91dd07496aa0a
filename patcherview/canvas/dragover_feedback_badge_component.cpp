/*
** patcherview/canvas/dragover_feedback_badge_component.cpp
** The drag-over badge: a disc on the top-right corner of its box.
*/
#include "patcherview/canvas/dragover_feedback_badge_component.h"

#include "patcherview/components/box_component.h"

DragoverFeedbackBadgeComponent::DragoverFeedbackBadgeComponent(BoxComponent *box, object *target,
                                                               double size)
    : ZoomableComponent(box->getZoomController()), box_(box), target_(target), size_(size) {
    setInterceptsMouseClicks(false, false);
}

void DragoverFeedbackBadgeComponent::getBoundsCanvasRelative(double &x, double &y, double &w,
                                                             double &h) {
    qrect r = {0, 0, 0, 0};
    box_->getBoxRect(r);
    x = r.x + r.width - size_ / 2;
    y = r.y - size_ / 2;
    w = h = size_;
}

void DragoverFeedbackBadgeComponent::paint(juce::Graphics &g, const juce::AffineTransform &t) {
    juce::Path disc;
    disc.addEllipse(0, 0, float(size_), float(size_));
    g.setColour(juce::Colour(0xff2f8fd8));
    g.fillPath(disc, t);
}
