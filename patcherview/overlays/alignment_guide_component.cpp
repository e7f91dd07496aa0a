/*
** patcherview/overlays/alignment_guide_component.cpp
** The alignment guide's rectangle and fill.
*/
#include "patcherview/overlays/alignment_guide_component.h"

#include "patcherview/canvas/patcher_component.h"

#include "styles/colors/jcolor_juce.h"

#include "qor/symbol.h"

#include <algorithm>
#include <cmath>

// Turns two canvas points into a filled rectangle. The constructor joins the canvas's tools layer
// and takes its bounds from getBoundsCanvasRelative, so from_ and to_ must be set before that;
// painting then floods those bounds.
AlignmentGuideComponent::AlignmentGuideComponent(PatcherComponent *canvas,
                                                 juce::Point<double> from, juce::Point<double> to)
    : ZoomableComponent(canvas->getZoomController()), from_(from), to_(to) {
    setInterceptsMouseClicks(false, false);
    canvas->getToolsLayer()->addAndMakeVisible(this);
    // Placed at once: a guide sliding in from nowhere would mislead.
    setBounds(getComponentBounds());
}

void AlignmentGuideComponent::getBoundsCanvasRelative(double &x, double &y, double &w, double &h) {
    x = std::min(from_.x, to_.x);
    y = std::min(from_.y, to_.y);
    w = std::fabs(to_.x - from_.x);
    h = std::fabs(to_.y - from_.y);
    // An upright guide has no width and a level one no height: from (40, 10) to (40, 90) gives w 0
    // and h 80, and w becomes 1. Written as a negation, the test also replaces a NaN.
    if (!(w > 0))
        w = 1;
    if (!(h > 0))
        h = 1;
}

juce::Colour AlignmentGuideComponent::getGuideColour() {
    juce::Colour c = juce::Colour::fromFloatRGBA(0.9f, 0.2f, 0.55f, 1.0f);
    jcolor_getjucecolor(gensym("alignmentguide"), c);
    return c;
}

void AlignmentGuideComponent::paint(juce::Graphics &g, const juce::AffineTransform &) {
    g.fillAll(getGuideColour());
}
