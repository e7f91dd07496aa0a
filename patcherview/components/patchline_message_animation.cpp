/*
** patcherview/components/patchline_message_animation.cpp
** The travelling dot of a line the message debugger stops at. It reads
** the badge it was made with through a weak reference: a watchpoint
** removed mid-run deletes that badge, and the dot then aims at the
** middle of the line instead.
*/
#include "patcherview/components/patchline_message_animation.h"

#include "patcherview/components/patchline_badge_component.h"
#include "patcherview/components/patchline_component.h"

#include "graphics/path/path_record.h"

#include "boxes/lines/patchline_shape.h"
#include "boxes/lines/patchline_types.h"

#include "qor/object.h"
#include "qor/patchline.h"

namespace {
constexpr float kTolerance = 0.6f;
const juce::Colour kDotColour = juce::Colour(59, 182, 153).withAlpha(0.77f);
} // namespace

PatchlineMessageAnimation::PatchlineMessageAnimation(PatchlineComponent *line,
                                                     PatchlineBadgeComponent *badge)
    : ZoomableComponent(line->getZoomController()), line_(line), badge_(badge) {
    setInterceptsMouseClicks(false, false);
    line_->addChangeListener(this);
}

PatchlineMessageAnimation::~PatchlineMessageAnimation() {
    stopTimer();
    line_->removeChangeListener(this);
}

PatchlineBadgeComponent *PatchlineMessageAnimation::getBadge() const {
    return dynamic_cast<PatchlineBadgeComponent *>(badge_.getComponent());
}

float PatchlineMessageAnimation::getPathLength() const {
    return path_.getLength(juce::AffineTransform(), kTolerance);
}

float PatchlineMessageAnimation::badgeDistanceOrMiddle() const {
    if (PatchlineBadgeComponent *badge = getBadge())
        return badge->getDistanceAlongPath();
    return getPathLength() / 2;
}

void PatchlineMessageAnimation::updatePath() {
    t_jpath *path = jpatchline_getpath(line_->getPatchline());
    path_ = path ? jgraphics_juce_path_from_path(path) : juce::Path();
}

void PatchlineMessageAnimation::triggerBreakpointAnimation() {
    updatePath();
    run(0, badgeDistanceOrMiddle(), 1);
}

void PatchlineMessageAnimation::triggerContinueAnimation() {
    updatePath();
    run(badgeDistanceOrMiddle(), getPathLength(), 0);
}

// A run from one distance along the path to another: to the badge when a
// breakpoint stops the message there, from it to the end on continue.
void PatchlineMessageAnimation::run(float from, float to, char breakpoint) {
    start_ = from;
    end_ = to;
    start_time_ = PatchlineComponent::now();
    current_ = start_;
    breakpoint_ = breakpoint;
    holding_ = 0;
    startTimer(step_);
    updateComponentBounds();
}

void PatchlineMessageAnimation::timerCallback() {
    int64_t elapsed;
    if (holding_) {
        current_ = start_;
        start_time_ = PatchlineComponent::now();
        holding_ = 0;
        startTimer(step_);
        elapsed = 0;
    } else {
        elapsed = PatchlineComponent::now() - start_time_;
    }
    if (elapsed < run_) {
        current_ = start_ + (end_ - start_) * float(elapsed) / float(run_);
    } else if (!breakpoint_) {
        // Deletes this animation: nothing of it may be touched afterwards.
        line_->deleteMessageAnimation();
        return;
    } else {
        holding_ = 1;
        current_ = end_;
        startTimer(hold_);
    }
    updateComponentBounds();
}

void PatchlineMessageAnimation::changeListenerCallback(juce::ChangeBroadcaster *) {
    updatePath();
    if (!breakpoint_) {
        end_ = getPathLength();
        return;
    }
    end_ = badgeDistanceOrMiddle();
    if (holding_) {
        current_ = end_;
        updateComponentBounds();
    }
}

void PatchlineMessageAnimation::getBoundsCanvasRelative(double &x, double &y, double &w,
                                                        double &h) {
    const juce::Point<float> p =
        path_.getPointAlongPath(current_, juce::AffineTransform(), kTolerance);
    x = p.x - diameter_ / 2;
    y = p.y - diameter_ / 2;
    w = h = diameter_ + 2;
}

void PatchlineMessageAnimation::paint(juce::Graphics &g, const juce::AffineTransform &t) {
    g.addTransform(t);
    g.setColour(kDotColour);
    g.fillEllipse(1, 1, diameter_ - 2, diameter_ - 2);
}
