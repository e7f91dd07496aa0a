/*
** patcherview/overlays/patchline_deleter_component.cpp
** The patch-line deleter's drawing and its one click.
*/
#include "patcherview/overlays/patchline_deleter_component.h"

#include "patcherview/canvas/patcher_component.h"

// Draws a small round delete button over a patch line and turns a click into a request to the
// canvas, which receives both the button and the line; the object must be on the heap, since
// leaving it with the pointer makes it delete itself.
PatchlineDeleterComponent::PatchlineDeleterComponent(PatcherComponent *canvas,
                                                     PatchlineComponent *line, int x, int y)
    : ZoomableComponent(canvas->getZoomController()), canvas_(canvas), line_(line), x_(x), y_(y) {
    shadow_.setShadowProperties(juce::DropShadow(juce::Colours::black.withAlpha(0.6f), 2, {}));
    setComponentEffect(&shadow_);
}

void PatchlineDeleterComponent::getBoundsCanvasRelative(double &x, double &y, double &w,
                                                        double &h) {
    x = x_;
    y = y_;
    w = h = size_;
}

void PatchlineDeleterComponent::paint(juce::Graphics &g, const juce::AffineTransform &t) {
    juce::Colour red = juce::Colours::red.withAlpha(0.85f);
    if (pressed_)
        red = red.darker(0.25f);
    juce::Path disc;
    // Shapes are laid out in canvas units and scaled by the transform: the disc spans 0 to 13 and
    // the cross 4 to 9, leaving an even margin.
    disc.addEllipse(0, 0, size_, size_);
    g.setColour(red);
    g.fillPath(disc, t);
    g.setColour(juce::Colours::white);
    juce::Path cross;
    cross.startNewSubPath(4, 4);
    cross.lineTo(size_ - 4, size_ - 4);
    cross.startNewSubPath(4, size_ - 4);
    cross.lineTo(size_ - 4, 4);
    g.strokePath(cross, juce::PathStrokeType(1.5f), t);
}

void PatchlineDeleterComponent::mouseDown(const juce::MouseEvent &) {
    pressed_ = true;
    repaint();
}

void PatchlineDeleterComponent::mouseUp(const juce::MouseEvent &) {
    // Must stay the last statement, because this object may be gone when the call returns.
    canvas_->makeDeleterDisappear(this, line_);
}

// Leaves the line alone; JUCE's component destructor takes the disc off its parent.
void PatchlineDeleterComponent::mouseExit(const juce::MouseEvent &) { delete this; }
