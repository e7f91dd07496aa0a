/*
** patcherview/overlays/inspector_button_component.cpp
** The inspector button's place beside its box, its drawing and its
** click, which opens the box's action menu.
*/
#include "patcherview/overlays/inspector_button_component.h"

#include "patcherview/canvas/canvas_clue.h"
#include "patcherview/canvas/patcher_component.h"
#include "patcherview/components/box_component.h"
#include "patcherview/components/zoom_controller.h"
#include "patcherview/boxviews/post_circular_menu.h"

#include "qor/patcher.h"

namespace {
// Keeps a round button on a box's left edge and opens the canvas's action menu when it is pressed.
// The button listens to the box, so each move or resize updates its bounds. The constructor
// registers the listener and flags the box and the destructor undoes both, so the box must outlive
// the button. The mouse handlers keep pressed_, which paint reads.
constexpr int kCircleInset = 2;
constexpr int kCircleSize = 14;
} // namespace

InspectorButtonComponent::InspectorButtonComponent(BoxComponent *box)
    : ZoomableComponent(box->getZoomController()), box_(box) {
    shadow_.setShadowProperties(juce::DropShadow(juce::Colours::black.withAlpha(0.6f), 2, {}));
    setComponentEffect(&shadow_);
    box_->addComponentListener(this);
    box_->setHasInspectorButton(true);
}

InspectorButtonComponent::~InspectorButtonComponent() {
    box_->removeComponentListener(this);
    box_->setHasInspectorButton(false);
}

void InspectorButtonComponent::getBoundsCanvasRelative(double &x, double &y, double &w,
                                                       double &h) {
    double bx = 0, by = 0, bw = 0, bh = 0;
    box_->getBoundsCanvasRelative(bx, by, bw, bh);
    const ZoomController *zoom = getZoomController();
    // Dividing by the zoom cancels the canvas's scaling: at zoom 2 the side is 9 canvas units.
    // Without a controller, or with a zoom of 0 or less, 1 stands in and the division stays valid.
    const double factor = zoom && zoom->getZoomFactor() > 0 ? zoom->getZoomFactor() : 1.0;
    w = h = kScreenSize / factor;
    // With the box's edge past the margin at 100 and w 18, x is 85.6: 14.4 units lie outside the
    // box and 3.6 over it.
    x = bx + BoxComponent::getMargin() - 0.8 * w;
    y = by + bh / 2 - 0.5 * h;
}

void InspectorButtonComponent::paint(juce::Graphics &g, const juce::AffineTransform &) {
    PostCircularMenu::paintLogoCircle(g, kCircleInset, kCircleSize, isMouseOver(), isPressed());
}

void InspectorButtonComponent::componentMovedOrResized(juce::Component &, bool, bool) {
    updateComponentBounds();
}

void InspectorButtonComponent::mouseEnter(const juce::MouseEvent &) {
    repaint();
    canvas_clue_message("jpatcher", "inspectorbutton");
}

void InspectorButtonComponent::mouseExit(const juce::MouseEvent &) {
    repaint();
    canvas_clue_clear();
}

void InspectorButtonComponent::mouseDown(const juce::MouseEvent &) {
    pressed_ = 1;
    repaint();
    PatcherComponent *canvas = box_->getPatcherComponent();
    object *patcher = canvas ? canvas->getPatcher() : nullptr;
    // The menu opens on the press, not the release, and only for a patcher in the box namespace.
    if (patcher && jpatcher_is_box_namespace(patcher))
        canvas->showCircleMenuFor(box_);
}

void InspectorButtonComponent::mouseDrag(const juce::MouseEvent &e) {
    const char over = contains(e.getPosition()) ? 1 : 0;
    // Repaints only when the pointer crosses the button's edge, not on every drag step.
    if (over == pressed_)
        return;
    pressed_ = over;
    repaint();
}

void InspectorButtonComponent::mouseUp(const juce::MouseEvent &) {
    pressed_ = 0;
    repaint();
}
