/*
** graphics/bubbles/my_bubble_content_component.cpp
** Fading a bubble in and out and ending it after its duration.
*/
#include "graphics/bubbles/my_bubble_content_component.h"

MyBubbleContentComponent::MyBubbleContentComponent() = default;

MyBubbleContentComponent::~MyBubbleContentComponent() { stopTimer(); }

void MyBubbleContentComponent::setFadeTimes(int fadeInMs, int fadeOutMs) {
    fade_in_ = fadeInMs;
    fade_out_ = fadeOutMs;
}

void MyBubbleContentComponent::showContentAt(const juce::Rectangle<int> &target) {
    setPosition(target);
    fadeIn();
    startDuration();
}

void MyBubbleContentComponent::showContentAt(juce::Point<int> tip,
                                             const juce::Rectangle<int> &avoid) {
    setPosition(tip, avoid);
    fadeIn();
    startDuration();
}

void MyBubbleContentComponent::fadeIn() {
    if (fade_in_ < 1)
        setVisible(true);
    else
        juce::Desktop::getInstance().getAnimator().fadeIn(this, fade_in_);
}

void MyBubbleContentComponent::fadeOutAndDelete() {
    stopTimer();
    // The animator fades a proxy image, so the bubble itself can go now.
    if (fade_out_ > 0 && isShowing())
        juce::Desktop::getInstance().getAnimator().fadeOut(this, fade_out_);
    delete this;
}

void MyBubbleContentComponent::startDuration() {
    if (duration_ > 0 && !pointer_over_)
        startTimer(duration_);
}

void MyBubbleContentComponent::mouseEnter(const juce::MouseEvent &) {
    pointer_over_ = true;
    stopTimer();
}

void MyBubbleContentComponent::mouseExit(const juce::MouseEvent &) {
    pointer_over_ = false;
    startDuration();
}

void MyBubbleContentComponent::timerCallback() { fadeOutAndDelete(); }
