/*
** objects/widgets/play_circle_component.cpp
** The play circle's look and its click.
*/
#include "objects/widgets/play_circle_component.h"

#include "graphics/lookandfeel/theme_colour.h"

#include "qor/message.h"
#include "qor/symbol.h"

#include <algorithm>

// Draws a round button with a progress ring and turns clicks into messages to an owner object. The
// state picks the glyph and the progress sets the length of the ring; both are plain fields that
// paint reads, so whatever changes them has to call repaint. The owner pointer is kept as given
// and may be null, in which case a click changes only the look.
PlayCircleComponent::PlayCircleComponent(object *owner) : owner_(owner) {}

void PlayCircleComponent::initializePreview() {
    setState(0);
    setProgress(0);
}

void PlayCircleComponent::setState(int state) {
    if (state == state_)
        return;
    state_ = state;
    repaint();
}

void PlayCircleComponent::setProgress(double progress) {
    if (progress == progress_)
        return;
    progress_ = progress;
    repaint();
}

// Writes both fields directly, so there is one repaint request, made even when nothing changed.
void PlayCircleComponent::reset() {
    state_ = 0;
    progress_ = 0;
    repaint();
}

void PlayCircleComponent::getPlayButtonPath(juce::Rectangle<float> r, juce::Path &path) {
    const float x = r.getX(), y = r.getY(), gw = r.getWidth(), gh = r.getHeight();
    path.clear();
    path.addTriangle(x + 0.1f * gw, y, x + gw, y + gh / 2, x + 0.1f * gw, y + gh);
}

// Two bars of 40% of the width each, with a gap of 20% between them.
void PlayCircleComponent::getPauseButtonPath(juce::Rectangle<float> r, juce::Path &path) {
    const float x = r.getX(), y = r.getY(), gw = r.getWidth(), gh = r.getHeight();
    path.clear();
    path.addRectangle(x, y, 0.4f * gw, gh);
    path.addRectangle(x + 0.6f * gw, y, 0.4f * gw, gh);
}

// The insets leave the glyph centred inside the ring. A 22 by 22 component gives x 7.66, y 7,
// width 6.68 and height 8, so the centre is at 11, 11. In a very small component the subtraction
// would go below zero, hence the floor at 0.
juce::Rectangle<float> PlayCircleComponent::glyphArea(float W, float H) {
    const float w = W - 3, h = H - 3;
    return {0.28f * W + 1.5f, 0.25f * H + 1.5f, std::max(0.0f, w - 0.56f * W), std::max(0.0f, h - 0.5f * H)};
}

void PlayCircleComponent::paint(juce::Graphics &g) {
    const float W = float(getWidth()), H = float(getHeight());
    // The ring is stroked 3 pixels wide, so its path lies 1.5 pixels inside the bounds and the
    // stroke's outer edge just meets them.
    const float w = W - 3, h = H - 3;
    const float cx = w / 2 + 1.5f, cy = h / 2 + 1.5f;
    const juce::PathStrokeType stroke(3.0f);
    juce::Path ring;
    ring.addCentredArc(cx, cy, w / 2, h / 2, 0, 0, juce::MathConstants<float>::twoPi, true);
    g.setColour(juce::Colour(160, 160, 160));
    g.strokePath(ring, stroke);
    // An empty and a full run both show the whole ring: the circle reads
    // as a button before it reads as progress.
    const double p = progress_;
    // The arc starts at the top and runs clockwise: a progress of 0.25 ends it at a quarter turn.
    // Values outside 0 to 1 also draw the full ring.
    const float end = p > 0 && p < 1 ? float(p) * juce::MathConstants<float>::twoPi
                                     : juce::MathConstants<float>::twoPi;
    juce::Path arc;
    arc.addCentredArc(cx, cy, w / 2, h / 2, 0, 0, end, true);
    const juce::Colour colour = qor::theme_colour("toolbar_enabled_off");
    g.setColour(colour);
    g.strokePath(arc, stroke);
    juce::Path glyph;
    if (state_ == 1)
        getPauseButtonPath(glyphArea(W, H), glyph);
    else
        getPlayButtonPath(glyphArea(W, H), glyph);
    g.fillPath(glyph);
}

void PlayCircleComponent::mouseDown(const juce::MouseEvent &) {
    pressed_ = true;
    // The state changes before the owner is told, so an owner that calls getState while handling
    // the message reads the new one. Any state other than 0 goes back to 0.
    state_ = state_ ? 0 : 1;
    repaint();
    if (!owner_)
        return;
    if (state_ == 1)
        object_method(owner_, gensym("resume"), gensym(getName().toRawUTF8()), this);
    else
        object_method(owner_, gensym("pause"));
}

void PlayCircleComponent::mouseUp(const juce::MouseEvent &) {
    pressed_ = false;
    repaint();
}
