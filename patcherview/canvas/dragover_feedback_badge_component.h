/*
** patcherview/canvas/dragover_feedback_badge_component.h
** The mark on a box that would react if the box being dragged were
** dropped on it: a plain disc of a fixed size in canvas units on the
** box's top-right corner, in the patching-tools layer.
*/
#pragma once

#include "patcherview/components/zoomable_component.h"

#include "qor/types.h"

class BoxComponent;

class DragoverFeedbackBadgeComponent : public ZoomableComponent {
public:
    DragoverFeedbackBadgeComponent(BoxComponent *box, object *target, double size);
    BoxComponent *getBoxComponent() const { return box_; }
    object *getTarget() const { return target_; }
    void setTarget(object *target) { target_ = target; }
    void getBoundsCanvasRelative(double &x, double &y, double &w, double &h) override;
    using ZoomableComponent::paint;
    void paint(juce::Graphics &g, const juce::AffineTransform &transform) override;

private:
    BoxComponent *box_; // not owned: the canvas deletes the badge first
    object *target_;
    double size_;
};
