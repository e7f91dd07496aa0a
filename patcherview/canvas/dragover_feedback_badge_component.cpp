/*
** patcherview/canvas/dragover_feedback_badge_component.cpp
** The drag-over badge: where it sits on its box and the picture the
** reacting box gives for it.
*/
#include "patcherview/canvas/dragover_feedback_badge_component.h"

#include "patcherview/components/box_component.h"

#include "qor/jgraphics.h"
#include "qor/message.h"
#include "qor/symbol.h"

#include <algorithm>

// Draws a small picture over the top-right corner of a box, taking its position from that box
// whenever bounds are asked for. The picture is fetched at the first paint that has a target, by
// sending the target a message, and is then kept in image_ for later paints. Without a picture,
// paint draws nothing, not even the ring.
DragoverFeedbackBadgeComponent::DragoverFeedbackBadgeComponent(BoxComponent *box, object *target,
                                                               double size)
    : ZoomableComponent(box->getZoomController()), box_(box), target_(target), size_(size) {
    // Clicks and drags pass through to what lies beneath the badge.
    setInterceptsMouseClicks(false, false);
    shadow_.setShadowProperties(juce::DropShadow(juce::Colours::black.withAlpha(0.6f), 1, {}));
    setComponentEffect(&shadow_);
}

DragoverFeedbackBadgeComponent::~DragoverFeedbackBadgeComponent() = default;

void DragoverFeedbackBadgeComponent::getBoundsCanvasRelative(double &x, double &y, double &w,
                                                             double &h) {
    double bx = 0, by = 0, bw = 0, bh = 0;
    box_->getBoundsCanvasRelative(bx, by, bw, bh);
    // Aligns the right edges: a box at x 100, 60 wide, with a badge of 16 gives x = 100 + 60 - 16
    // = 144.
    x = bx + bw - size_;
    y = by;
    w = h = size_;
}

// Markup is parsed here and owned; a file name goes through the drawing
// cache, whose drawable is copied so the badge owns what it paints.
void DragoverFeedbackBadgeComponent::loadImage() {
    // Set before asking, so a target that gives no picture is asked once and not at every paint.
    asked_ = true;
    const char *text = nullptr;
    object_method(target_, gensym("drawdragoverfeedback"), &text);
    if (!text || !*text)
        return;
    const juce::String svg = juce::String::fromUTF8(text).trimStart();
    if (svg.startsWithChar('<')) {
        if (auto xml = juce::parseXML(svg))
            image_ = juce::Drawable::createFromSVG(*xml);
        // Text starting with '<' ends here even when it does not parse, so broken markup is never
        // looked up as a file name.
        return;
    }
    void *cached = nullptr;
    jsvg_load_drawable(gensym(text), &cached);
    if (cached)
        image_ = static_cast<juce::Drawable *>(cached)->createCopy();
}

void DragoverFeedbackBadgeComponent::paint(juce::Graphics &g, const juce::AffineTransform &t) {
    // Returns before asked_ is set, so a target given later is still asked.
    if (!target_)
        return;
    if (!asked_)
        loadImage();
    if (!image_)
        return;
    const float s = float(size_);
    juce::Path ring;
    ring.addEllipse(0, 0, s, s);
    g.setColour(juce::Colours::white);
    g.strokePath(ring, juce::PathStrokeType(3.0f), t);
    // Half a unit of inset on each side: size 16 gives a 15 by 15 area at 0.5. The max keeps a
    // size below 1 from giving a negative width.
    const juce::Rectangle<float> into(0.5f, 0.5f, std::max(0.0f, s - 1), std::max(0.0f, s - 1));
    image_->draw(g, 1.0f,
                 juce::RectanglePlacement(juce::RectanglePlacement::stretchToFit)
                     .getTransformToFit(image_->getDrawableBounds(), into)
                     .followedBy(t));
}
