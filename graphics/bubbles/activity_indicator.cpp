/*
** graphics/bubbles/activity_indicator.cpp
** The message bubble's lamp.
*/
#include "graphics/bubbles/activity_indicator.h"

// Flashes a small lamp drawn inside another component: lighting it sets a flag, repaints the owner
// and starts a timer, whose callback clears the flag and repaints again.
ActivityIndicator::ActivityIndicator(juce::Component *owner, juce::Colour lit, juce::Colour unlit,
                                     bool ring)
    : owner_(owner), lit_colour_(lit), unlit_colour_(unlit), ring_(ring) {}

ActivityIndicator::~ActivityIndicator() { stopTimer(); }

void ActivityIndicator::light() {
    lit_ = 1;
    owner_->repaint();
    // Lighting it again while lit restarts the countdown.
    startTimer(lit_time);
}

void ActivityIndicator::timerCallback() {
    // The timer repeats until stopped, so one tick ends the flash.
    stopTimer();
    lit_ = 0;
    owner_->repaint();
}

void ActivityIndicator::paint(juce::Graphics &g, int height) {
    const juce::Rectangle<float> lamp(4.0f, float(height / 2) - 3.5f, 9.0f, 9.0f);
    // A ring looks the same lit or unlit.
    if (ring_) {
        g.setColour(lit_colour_);
        g.fillEllipse(lamp);
        g.setColour(unlit_colour_);
        g.drawEllipse(lamp, 2.5f);
        return;
    }
    g.setColour(lit_ ? lit_colour_ : unlit_colour_);
    g.fillEllipse(lamp);
}
