/*
** graphics/bubbles/my_bubble_content_component.h
** A speech bubble that fades in, stays for a duration and then fades out
** and deletes itself. It owns itself: whoever shows one keeps only a
** weak reference (juce::Component::SafePointer) to it.
*/
#pragma once

#include "graphics/bubbles/my_bubble_component.h"

class MyBubbleContentComponent : public MyBubbleComponent, public juce::Timer {
public:
    MyBubbleContentComponent();
    ~MyBubbleContentComponent() override;

    void setFadeTimes(int fadeInMs, int fadeOutMs);
    // 0 stays until deleted.
    void setDuration(int ms) { duration_ = ms; }
    int getDuration() const { return duration_; }
    int getFadeInTime() const { return fade_in_; }
    int getFadeOutTime() const { return fade_out_; }

    // Beside the target rectangle (screen coordinates), fading in, the
    // duration running.
    void showContentAt(const juce::Rectangle<int> &target);
    // At the point, clear of the rectangle around it (screen coordinates).
    void showContentAt(juce::Point<int> tip, const juce::Rectangle<int> &avoid);
    void fadeIn();
    // Deletes the bubble at once; with a fade-out time an image of it
    // fades on the desktop.
    void fadeOutAndDelete();

    void mouseEnter(const juce::MouseEvent &) override;
    void mouseExit(const juce::MouseEvent &) override;
    // The duration has passed.
    void timerCallback() override;

protected:
    void startDuration();

private:
    int fade_in_ = 0, fade_out_ = 0, duration_ = 0;
    bool pointer_over_ = false;
};
