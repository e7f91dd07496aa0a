/*
** patcherview/overlays/palette_target_component.h
** Where a dragged palette item will land: a red square pulsing slowly
** between faint and strong.
*/
#pragma once

#include "patcherview/components/zoomable_component.h"

class PatcherComponent;

class PaletteTargetComponent : public ZoomableComponent, public juce::Timer {
public:
    // Added to the tools layer at the canvas point (its top-left corner).
    PaletteTargetComponent(PatcherComponent *canvas, int x, int y);
    void getBoundsCanvasRelative(double &x, double &y, double &w, double &h) override;
    using ZoomableComponent::paint;
    void paint(juce::Graphics &g, const juce::AffineTransform &transform) override;
    void timerCallback() override;
    double getPulseAlpha() const { return alpha_; }

private:
    PatcherComponent *canvas_;
    int size_ = 20;
    int x_, y_;
    double alpha_ = 0.2, step_ = 0.1;
};
