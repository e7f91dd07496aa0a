/*
** graphics/bubbles/my_bubble_content_component.cpp
** Fading a bubble in and out, ending it after its duration, and following
** the component it points at.
*/
#include "graphics/bubbles/my_bubble_content_component.h"

MyBubbleContentComponent::MyBubbleContentComponent() = default;

MyBubbleContentComponent::~MyBubbleContentComponent() {
    stopTimer();
    stopWatching();
}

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

void MyBubbleContentComponent::showContentAt(int x, int y, const juce::Rectangle<int> &target) {
    setPosition(x, y, target);
    fadeIn();
}

bool MyBubbleContentComponent::showContentAt(juce::Component *target) {
    stopWatching();
    if (target == nullptr)
        return false;
    setPosition(target->getScreenBounds());
    watched_ = target;
    target->addComponentListener(this);
    if (!juce::Process::isForegroundProcess() || !cornersBelongTo(target))
        return false;
    fadeIn();
    if (!pointer_over_)
        startDuration();
    return true;
}

// Whatever the desktop shows at each corner of the target must be in the
// target's own window; the bubble itself is looked through meanwhile. The
// corners are the target's outermost pixels, so that a target flush with
// its window's edge still counts as uncovered.
bool MyBubbleContentComponent::cornersBelongTo(juce::Component *target) {
    juce::ComponentPeer *peer = target->getPeer();
    if (peer == nullptr)
        return false;
    bool self = false, children = false;
    getInterceptsMouseClicks(self, children);
    setInterceptsMouseClicks(false, false);
    const juce::Rectangle<int> r = target->getScreenBounds();
    const int right = r.getX() + juce::jmax(0, r.getWidth() - 1);
    const int bottom = r.getY() + juce::jmax(0, r.getHeight() - 1);
    const juce::Point<int> corners[] = {
        {r.getX(), r.getY()}, {right, r.getY()}, {r.getX(), bottom}, {right, bottom}};
    bool mine = true;
    for (const auto &p : corners) {
        juce::Component *c = juce::Desktop::getInstance().findComponentAt(p);
        if (c == nullptr || c->getPeer() != peer) {
            mine = false;
            break;
        }
    }
    setInterceptsMouseClicks(self, children);
    return mine;
}

void MyBubbleContentComponent::fadeIn() {
    if (fade_in_ < 1)
        setVisible(true);
    else
        juce::Desktop::getInstance().getAnimator().fadeIn(this, fade_in_);
}

void MyBubbleContentComponent::fadeOutAndDelete() {
    stopTimer();
    stopWatching();
    // The animator fades a proxy image, so the bubble itself can go now.
    if (fade_out_ > 0 && isShowing())
        juce::Desktop::getInstance().getAnimator().fadeOut(this, fade_out_);
    delete this;
}

void MyBubbleContentComponent::updatePosition() {
    if (juce::Component *c = watched_.getComponent())
        setPosition(c->getScreenBounds());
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

void MyBubbleContentComponent::stopWatching() {
    if (juce::Component *c = watched_.getComponent())
        c->removeComponentListener(this);
    watched_ = nullptr;
}

void MyBubbleContentComponent::targetGone() {
    stopWatching();
    delete this;
}

void MyBubbleContentComponent::componentMovedOrResized(juce::Component &, bool, bool) {
    updatePosition();
}

void MyBubbleContentComponent::componentBeingDeleted(juce::Component &c) {
    // The weak reference may already read null here; the listener goes
    // all the same.
    c.removeComponentListener(this);
    watched_ = nullptr;
    delete this;
}

void MyBubbleContentComponent::componentVisibilityChanged(juce::Component &c) {
    if (!c.isVisible())
        targetGone();
}

void MyBubbleContentComponent::componentParentHierarchyChanged(juce::Component &c) {
    if (!c.isShowing())
        targetGone();
}
