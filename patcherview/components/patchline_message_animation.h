/*
** patcherview/components/patchline_message_animation.h
** The dot that shows a message travelling along a line while the message
** debugger stops at it: at a breakpoint it runs from the line's start to
** the badge (or the middle) and rests, again and again; on continue it
** runs on to the end once and goes.
*/
#pragma once

#include "patcherview/components/zoomable_component.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

class PatchlineComponent;
class PatchlineBadgeComponent;

class PatchlineMessageAnimation : public ZoomableComponent,
                                  public juce::ChangeListener,
                                  public juce::Timer {
public:
    PatchlineMessageAnimation(PatchlineComponent *line, PatchlineBadgeComponent *badge);
    ~PatchlineMessageAnimation() override;

    void triggerBreakpointAnimation();
    void triggerContinueAnimation();
    void updatePath();
    void paint(juce::Graphics &g, const juce::AffineTransform &t) override;
    void getBoundsCanvasRelative(double &x, double &y, double &w, double &h) override;
    void timerCallback() override;
    void changeListenerCallback(juce::ChangeBroadcaster *source) override;

    float getCurrentDistance() const { return current_; }
    float getStartDistance() const { return start_; }
    float getEndDistance() const { return end_; }
    bool isBreakpointMode() const { return breakpoint_ != 0; }
    bool isHolding() const { return holding_ != 0; }
    float getPathLength() const;
    // The badge it was made with, or null once that badge is gone.
    PatchlineBadgeComponent *getBadge() const;

    static constexpr int hold_time = 500;
    static constexpr int step_interval = 20;
    static constexpr int run_time = 250;

private:
    void run(float from, float to, char breakpoint);
    float badgeDistanceOrMiddle() const;

    PatchlineComponent *line_;
    juce::Component::SafePointer<juce::Component> badge_;
    int32_t hold_ = hold_time, step_ = step_interval, run_ = run_time;
    float diameter_ = 14.0f;
    juce::Path path_;
    float start_ = 0, end_ = 0;
    int64_t start_time_ = 0;
    char breakpoint_ = 0;
    char holding_ = 0;
    float current_ = 0;
};
