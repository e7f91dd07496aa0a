/*
** patcherview/overlays/patchline_deleter_component.h
** A small red disc with a white cross over a patch line: releasing the
** pointer on it removes the line, leaving it removes the disc.
*/
#pragma once

#include "patcherview/components/zoomable_component.h"

class PatcherComponent;
class PatchlineComponent;

class PatchlineDeleterComponent : public ZoomableComponent {
public:
    // At the canvas point; the caller adds and places it.
    PatchlineDeleterComponent(PatcherComponent *canvas, PatchlineComponent *line, int x, int y);
    void getBoundsCanvasRelative(double &x, double &y, double &w, double &h) override;
    using ZoomableComponent::paint;
    void paint(juce::Graphics &g, const juce::AffineTransform &transform) override;
    void mouseDown(const juce::MouseEvent &) override;
    // Both delete the deleter: call nothing on it afterwards.
    void mouseUp(const juce::MouseEvent &) override;
    void mouseExit(const juce::MouseEvent &) override;
    PatchlineComponent *getLine() const { return line_; }
    bool isPressed() const { return pressed_; }

private:
    PatcherComponent *canvas_;
    PatchlineComponent *line_;
    float size_ = 13;
    int x_, y_;
    juce::DropShadowEffect shadow_;
    bool pressed_ = false;
};
