/*
** patcherview/components/zoomable_component.cpp
** A canvas component placed from canvas coordinates by its zoom
** controller.
*/
#include "patcherview/components/zoomable_component.h"

#include "patcherview/components/zoom_controller.h"

// Turns a canvas rectangle supplied by a subclass into component bounds, and passes the toolkit's
// paint calls on with the zoom transform added. Without a controller, painting uses the identity
// transform and the bounds come out empty.
const juce::Identifier ZoomableComponent::PROP_ZOOMABLECOMPONENT("ZoomableComponent");

ZoomableComponent::ZoomableComponent(ZoomController *controller) : controller_(controller) {
    getProperties().set(PROP_ZOOMABLECOMPONENT, true);
}

ZoomableComponent::~ZoomableComponent() = default;

void ZoomableComponent::paint(juce::Graphics &, const juce::AffineTransform &) {}

void ZoomableComponent::paintOverChildren(juce::Graphics &, const juce::AffineTransform &) {}

void ZoomableComponent::paint(juce::Graphics &g) {
    painted_ = true;
    paint(g, controller_ ? controller_->getZoomTransform() : juce::AffineTransform());
}

void ZoomableComponent::paintOverChildren(juce::Graphics &g) {
    paintOverChildren(g, controller_ ? controller_->getZoomTransform() : juce::AffineTransform());
}

juce::Rectangle<int> ZoomableComponent::getComponentBounds() {
    double x = 0, y = 0, w = 0, h = 0;
    getBoundsCanvasRelative(x, y, w, h);
    if (!controller_)
        return {};
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    juce::Component *parent = getParentComponent();
    controller_->canvasToComponentPosition(parent, x, y, x0, y0);
    // Both corners are converted, not the size, so neighbours share an edge after rounding. At
    // zoom 1.5, leaving out the origin, x 1 and width 1 give edges 2 and 3, and a neighbour at x 2
    // starts at 3.
    controller_->canvasToComponentPosition(parent, x + w, y + h, x1, y1);
    return juce::Rectangle<int>::leftTopRightBottom(x0, y0, x1, y1);
}

void ZoomableComponent::updateComponentBounds() {
    const int fade = controller_ && isShowing() ? controller_->getFadeTime() : 0;
    const juce::Rectangle<int> bounds = getComponentBounds();
    juce::ComponentAnimator &animator = juce::Desktop::getInstance().getAnimator();
    if (fade != 0) {
        animator.animateComponent(this, bounds, 1.0f, fade, false, 1.0, 1.0);
        return;
    }
    // A running animation must end first, or it would go on pulling the component towards its old
    // target after setBounds().
    animator.cancelAnimation(this, true);
    setBounds(bounds);
}
