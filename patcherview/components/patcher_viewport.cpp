/*
** patcherview/components/patcher_viewport.cpp
** The scrolling viewport of a canvas. An animated scroll is a deadline
** and a target: every tick covers 1/n of the remaining distance, n the
** ticks left, and the last lands exactly on the target, however late
** the timer runs.
*/
#include "patcherview/components/patcher_viewport.h"

#include "patcherview/canvas/patcher_component.h"
#include "patcherview/view/view_hooks.h"

#include "qor/message.h"
#include "qor/patcher.h"
#include "qor/symbol.h"

#include <algorithm>
#include <cmath>

namespace {

// Only what is on screen repaints: a canvas not shown paints afresh when
// it is, and views without a window may live off the message thread.
void repaint_shown(juce::Component *c) {
    if (c && c->isShowing())
        c->repaint();
}

PatcherViewport::MillisecondClock g_clock = nullptr;

} // namespace

PatcherViewport::PatcherViewport(PatcherComponent *canvas) : juce::Viewport(""), canvas_(canvas) {
    setWantsKeyboardFocus(false);
    repaint_shown(this);
    if (auto make = qor::view_hooks().mapping_overlay_new)
        overlay_.reset(make(canvas));
    if (overlay_)
        addAndMakeVisible(overlay_.get());
}

PatcherViewport::~PatcherViewport() {
    stopTimer();
    overlay_.reset();
}

void PatcherViewport::notifyLocked() { repaint_shown(this); }

int PatcherViewport::getViewPositionX() const {
    return deadline_ ? target_x_ : juce::Viewport::getViewPositionX();
}

int PatcherViewport::getViewPositionY() const {
    return deadline_ ? target_y_ : juce::Viewport::getViewPositionY();
}

void PatcherViewport::setViewPosition(int x, int y) {
    if (deadline_) {
        target_x_ = x;
        target_y_ = y;
        return;
    }
    juce::Viewport::setViewPosition(x, y);
}

void PatcherViewport::setViewPosition(int x, int y, int ms) {
    stopTimer();
    deadline_ = 0;
    if (ms == 0) {
        juce::Viewport::setViewPosition(x, y);
        return;
    }
    // 0 means "still": a deadline that wraps onto it is moved a tick on.
    deadline_ = now() + juce::uint32(ms);
    if (deadline_ == 0)
        deadline_ = 1;
    target_x_ = x;
    target_y_ = y;
    startTimer(animation_period_ms);
}

void PatcherViewport::constrainVisibleArea() {
    if (!constrain_ || !getViewedComponent())
        return;
    const int max_x = std::max(0, getViewedComponent()->getWidth() - getMaximumVisibleWidth());
    const int max_y = std::max(0, getViewedComponent()->getHeight() - getMaximumVisibleHeight());
    const int x0 = getViewPositionX(), y0 = getViewPositionY();
    const int x = std::clamp(x0, 0, max_x), y = std::clamp(y0, 0, max_y);
    if (x != x0 || y != y0)
        setViewPosition(x, y);
}

// The strips beside and below the content take the canvas's background.
void PatcherViewport::paint(juce::Graphics &g) {
    jrgba c{1, 1, 1, 1};
    if (canvas_ && canvas_->getPatcher()) {
        if (canvas_->getLocked())
            jpatcher_get_bgcolor(canvas_->getPatcher(), &c);
        else
            jpatcher_get_editing_bgcolor(canvas_->getPatcher(), &c);
    }
    g.setColour(juce::Colour::fromFloatRGBA(float(c.red), float(c.green), float(c.blue), 1.0f));
    const int vw = getMaximumVisibleWidth(), vh = getMaximumVisibleHeight();
    if (getWidth() > vw)
        g.fillRect(vw, 0, getWidth() - vw, getHeight());
    if (getHeight() > vh)
        g.fillRect(0, vh, getWidth(), getHeight() - vh);
}

void PatcherViewport::mouseWheelMove(const juce::MouseEvent &e, const juce::MouseWheelDetails &wheel) {
    juce::Viewport::mouseWheelMove(e, wheel);
}

void PatcherViewport::visibleAreaChanged(const juce::Rectangle<int> &) {
    if (overlay_)
        overlay_->setBounds(getLocalBounds());
    if (object *view = canvas_ ? canvas_->getPatcherView() : nullptr)
        if (my_object_getmethod(view, gensym("visiblecanvasrectnotify")))
            object_method(view, gensym("visiblecanvasrectnotify"));
    if (juce::Component *viewed = getViewedComponent())
        repaint_shown(viewed);
}

void PatcherViewport::timerCallback() {
    if (deadline_ == 0) {
        stopTimer();
        return;
    }
    const int period = getTimerInterval();
    if (period != 0) {
        const int n = int(juce::int32(deadline_ - now())) / period;
        if (n >= 1) {
            const int vx = juce::Viewport::getViewPositionX(), vy = juce::Viewport::getViewPositionY();
            const int dx = int(std::lround(double(target_x_ - vx) / n));
            const int dy = int(std::lround(double(target_y_ - vy) / n));
            if (dx != 0 || dy != 0) {
                juce::Viewport::setViewPosition(vx + dx, vy + dy);
                return;
            }
        }
    }
    juce::Viewport::setViewPosition(target_x_, target_y_);
    stopTimer();
    deadline_ = 0;
}

void PatcherViewport::setMillisecondClock(MillisecondClock clock) { g_clock = clock; }

juce::uint32 PatcherViewport::now() {
    return g_clock ? g_clock() : juce::Time::getMillisecondCounter();
}
