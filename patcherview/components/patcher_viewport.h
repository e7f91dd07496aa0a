/*
** patcherview/components/patcher_viewport.h
** The scrolling viewport of a canvas, with animated scrolling: each tick
** of a 33 ms timer covers 1/n of the remaining distance, n the ticks left
** before the deadline, and the last lands on the target. The time comes
** from a millisecond clock that tests may replace.
*/
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class PatcherComponent;

class PatcherViewport : public juce::Viewport, private juce::Timer {
public:
    static constexpr int animation_period_ms = 33;

    explicit PatcherViewport(PatcherComponent *canvas);
    ~PatcherViewport() override;

    // Repaints: the strips past the content follow the lock.
    void notifyLocked();

    // The target while an animation runs, else the view position.
    int getViewPositionX() const;
    int getViewPositionY() const;
    // While an animation runs only the target changes.
    void setViewPosition(int x, int y);
    // Stops a running animation; ms 0 moves at once, else animates.
    void setViewPosition(int x, int y, int ms);
    bool isAnimating() const { return deadline_ != 0; }

    // Off (the magnifier): a position past the content is kept.
    void setConstrainViewPosition(bool constrain) { constrain_ = constrain; }
    void constrainVisibleArea();

    // The parameter-mapping overlay over the viewport, or null when the
    // parameters layer made none.
    juce::Component *getMappingOverlay() const { return overlay_.get(); }

    void paint(juce::Graphics &g) override;
    void mouseWheelMove(const juce::MouseEvent &e, const juce::MouseWheelDetails &wheel) override;
    void visibleAreaChanged(const juce::Rectangle<int> &area) override;

    // One animation step, as the timer runs it (public for tests driving
    // an injected clock).
    void timerCallback() override;

    // The millisecond counter animations run on; null restores the
    // toolkit's own.
    using MillisecondClock = juce::uint32 (*)();
    static void setMillisecondClock(MillisecondClock clock);
    static juce::uint32 now();

private:
    PatcherComponent *canvas_;
    juce::uint32 deadline_ = 0;
    int target_x_ = 0, target_y_ = 0;
    bool constrain_ = true;
    std::unique_ptr<juce::Component> overlay_;
};
