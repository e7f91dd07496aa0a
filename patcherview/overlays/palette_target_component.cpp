/*
** patcherview/overlays/palette_target_component.cpp
** The palette target's pulse and drawing.
*/
#include "patcherview/overlays/palette_target_component.h"

#include "patcherview/canvas/patcher_component.h"

// Marks a spot on the canvas with a red rounded square and centre dot whose opacity a 200 ms timer
// swings up and down, letting the mouse through to whatever lies beneath.
PaletteTargetComponent::PaletteTargetComponent(PatcherComponent *canvas, int x, int y)
    : ZoomableComponent(canvas->getZoomController()), canvas_(canvas), x_(x), y_(y) {
    setInterceptsMouseClicks(false, false);
    canvas->getToolsLayer()->addAndMakeVisible(this);
    setBounds(getComponentBounds());
    startTimer(200);
}

void PaletteTargetComponent::getBoundsCanvasRelative(double &x, double &y, double &w, double &h) {
    x = x_;
    y = y_;
    w = h = size_;
}

void PaletteTargetComponent::timerCallback() {
    alpha_ += step_;
    // The step turns only once the value passes 0.7 or 0.3 and is kept in between, so the opacity
    // swings between about 0.2 and 0.8.
    if (alpha_ > 0.7)
        step_ = -0.1;
    else if (alpha_ < 0.3)
        step_ = 0.1;
    repaint();
}

void PaletteTargetComponent::paint(juce::Graphics &g, const juce::AffineTransform &) {
    const juce::Rectangle<float> r = getLocalBounds().toFloat();
    g.setColour(juce::Colours::red.withAlpha(float(alpha_)));
    // Insetting by half the line width of 4 keeps the stroke inside the bounds.
    g.drawRoundedRectangle(r.reduced(2), 6, 4);
    g.fillRoundedRectangle(juce::Rectangle<float>(6, 6).withCentre(r.getCentre()), 2);
}
