/*
** patcherview/canvas/dragover_feedback_badge_component.h
** The mark on a box that would react if the box being dragged were
** dropped on it: a picture the reacting box gives as SVG, in a white ring,
** 16 canvas units at the top-right corner of the marked box, in the
** patching-tools layer. A box that gives no picture gets no mark.
*/
#pragma once

#include "patcherview/components/zoomable_component.h"

#include "qor/types.h"

#include <memory>

class BoxComponent;

class DragoverFeedbackBadgeComponent : public ZoomableComponent {
public:
    // `target` is asked for the picture ("drawdragoverfeedback", with a
    // pointer to a text it keeps: SVG markup, or the name of an SVG file
    // on the search path) when the badge is first painted.
    DragoverFeedbackBadgeComponent(BoxComponent *box, object *target, double size);
    ~DragoverFeedbackBadgeComponent() override;
    BoxComponent *getBoxComponent() const { return box_; }
    object *getTarget() const { return target_; }
    void setTarget(object *target) { target_ = target; }
    void getBoundsCanvasRelative(double &x, double &y, double &w, double &h) override;
    using ZoomableComponent::paint;
    void paint(juce::Graphics &g, const juce::AffineTransform &transform) override;
    // Null until the first paint, and after it when the box gave none.
    juce::Drawable *getImage() const { return image_.get(); }

private:
    void loadImage();

    BoxComponent *box_; // not owned: the canvas deletes the badge first
    object *target_;
    double size_;
    juce::DropShadowEffect shadow_;
    std::unique_ptr<juce::Drawable> image_;
    bool asked_ = false;
};
