/*
** patcherview/overlays/tinge_component.cpp
** The tinge's placement, fade and wash.
*/
#include "patcherview/overlays/tinge_component.h"

#include "patcherview/canvas/patcher_component.h"

#include "styles/colors/jcolor_juce.h"

#include "qor/symbol.h"

namespace {
// Lays a translucent rounded rectangle over a canvas area; when asked to fade, one timer first
// times the hold and then drives the fade, until the object leaves the canvas's record and deletes
// itself.
constexpr double kGrow = 4, kStep = 0.05;
constexpr int kFlashHold = 2500, kPlainHold = 1000, kFadeTick = 100;
} // namespace

TingeComponent::TingeComponent(PatcherComponent *canvas, const qrect &area, bool flash,
                               bool fading)
    : ZoomableComponent(canvas->getZoomController()), area_(area), canvas_(canvas) {
    setInterceptsMouseClicks(false, false);
    // Without a theme, a warm yellow.
    colour_ = juce::Colour::fromFloatRGBA(0.95f, 0.75f, 0.1f, 1.0f);
    jcolor_getjucecolor(gensym(flash ? "patcher_tinge_hilite" : "patcher_tinge_object"), colour_);
    canvas->getToolsLayer()->addAndMakeVisible(this);
    setBounds(getComponentBounds());
    // Without the timer, nothing here ever fades or deletes the tinge.
    if (fading)
        startTimer(flash ? kFlashHold : kPlainHold);
}

void TingeComponent::getBoundsCanvasRelative(double &x, double &y, double &w, double &h) {
    x = area_.x - kGrow;
    y = area_.y - kGrow;
    w = area_.width + 2 * kGrow;
    h = area_.height + 2 * kGrow;
}

void TingeComponent::paint(juce::Graphics &g, const juce::AffineTransform &) {
    g.setColour(colour_.withMultipliedAlpha(float(alpha_)));
    g.fillRoundedRectangle(getLocalBounds().toFloat(), float(9 * canvas_->getZoomFactor()));
}

void TingeComponent::timerCallback() {
    // The first tick ends the hold, switches to the short interval and already takes one step.
    if (!fading_) {
        fading_ = true;
        startTimer(kFadeTick);
    }
    repaint();
    // From 0.5 the tenth tick finds 0.05 and ends it, about 900 ms after the first; the small
    // allowance absorbs rounding.
    if (alpha_ <= kStep + 1e-9) {
        // The canvas must drop its pointer before the object goes.
        canvas_->forgetTinge(this);
        delete this;
        return;
    }
    alpha_ -= kStep;
}
