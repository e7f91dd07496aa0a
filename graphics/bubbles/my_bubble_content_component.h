/*
** graphics/bubbles/my_bubble_content_component.h
** A speech bubble that fades in, stays for a duration and then fades out
** and deletes itself, and that can follow a target component: moved with
** it, gone with it. It owns itself: whoever shows one keeps only a weak
** reference (juce::Component::SafePointer) to it, and it keeps only a
** weak reference to its target, so neither calls into the other once
** that is freed.
*/
#pragma once

#include "graphics/bubbles/my_bubble_component.h"

class MyBubbleContentComponent : public MyBubbleComponent,
                                 public juce::ComponentListener,
                                 public juce::Timer {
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
    // At a point of a target (screen coordinates), fading in; no duration.
    void showContentAt(int x, int y, const juce::Rectangle<int> &target);
    // Beside the component, following it from now on. False, and nothing
    // shown, without a component, while the application is in the
    // background or when another window covers a corner of it.
    bool showContentAt(juce::Component *target);
    void fadeIn();
    // Deletes the bubble at once; with a fade-out time an image of it
    // fades on the desktop.
    void fadeOutAndDelete();
    // Beside the followed component again, where it is now.
    void updatePosition();
    juce::Component *getWatchedComponent() const { return watched_.getComponent(); }
    bool isPointerOver() const { return pointer_over_; }

    void mouseEnter(const juce::MouseEvent &) override;
    void mouseExit(const juce::MouseEvent &) override;
    // The duration has passed.
    void timerCallback() override;

    void componentMovedOrResized(juce::Component &, bool moved, bool resized) override;
    void componentBeingDeleted(juce::Component &) override;
    void componentVisibilityChanged(juce::Component &) override;
    void componentParentHierarchyChanged(juce::Component &) override;

protected:
    void startDuration();

private:
    void stopWatching();
    bool cornersBelongTo(juce::Component *target);
    // The followed component has gone or is hidden: so does the bubble.
    void targetGone();

    int fade_in_ = 0, fade_out_ = 0, duration_ = 0;
    bool pointer_over_ = false;
    juce::Component::SafePointer<juce::Component> watched_;
};
