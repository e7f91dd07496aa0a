/*
** patcherview/overlays/alignment_guide_component.h
** A line in the "alignmentguide" colour between two canvas points that
** shows what a moved or sized box snapped to. It lives in the canvas's
** tools layer and never takes a click.
*/
#pragma once

#include "patcherview/components/zoomable_component.h"

class PatcherComponent;

class AlignmentGuideComponent : public ZoomableComponent {
public:
    // Added to the canvas's tools layer and placed at once.
    AlignmentGuideComponent(PatcherComponent *canvas, juce::Point<double> from,
                            juce::Point<double> to);
    // At least one unit across, so a guide between points on one line
    // still shows.
    void getBoundsCanvasRelative(double &x, double &y, double &w, double &h) override;
    // "alignmentguide", or the shipped theme's pink without a theme.
    static juce::Colour getGuideColour();
    using ZoomableComponent::paint;
    void paint(juce::Graphics &g, const juce::AffineTransform &transform) override;

private:
    juce::Point<double> from_, to_;
};
