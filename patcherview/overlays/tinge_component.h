/*
** patcherview/overlays/tinge_component.h
** A rounded wash over a region of the canvas that draws the eye to it: a
** flash in "patcher_tinge_hilite" for 2.5 s or a plain tinge in
** "patcher_tinge_object" for 1 s, then fading in steps of 0.05 every
** 100 ms until it deletes itself; a kept tinge stays until removed.
*/
#pragma once

#include "patcherview/components/zoomable_component.h"

#include "qor/geometry.h"

class PatcherComponent;

class TingeComponent : public ZoomableComponent, public juce::Timer {
public:
    // Added to the tools layer and placed; fading ones start their timer.
    TingeComponent(PatcherComponent *canvas, const qrect &area, bool flash, bool fading);
    void getBoundsCanvasRelative(double &x, double &y, double &w, double &h) override;
    using ZoomableComponent::paint;
    void paint(juce::Graphics &g, const juce::AffineTransform &transform) override;
    // May delete the tinge: call nothing on it afterwards.
    void timerCallback() override;
    double getTingeAlpha() const { return alpha_; }
    bool isFading() const { return fading_; }

private:
    qrect area_;
    double alpha_ = 0.5;
    bool fading_ = false;
    juce::Colour colour_;
    PatcherComponent *canvas_;
};
