/*
** windows/frame/patcher_frame_bar_container_component.cpp
** A bar slot: hung under the component above, between the side toolbars;
** a hidden slot lies its own height up, under that component, and slides
** down to show. An emptied slot keeps a picture of its last bar to draw
** while it slides away.
*/
#include "windows/frame/patcher_frame_bar_container_component.h"

#include "windows/frame/patcher_frame_component.h"

// Moves a bar in and out of view by giving the top positioner an offset of 0 or minus the slot's
// own height, while the side positioners tie it to the frame's left and right toolbars. Both
// setBarComponent and animateBar go through placeTop, so the shown flag and the height must be
// settled before it runs. The side toolbars are looked up once, on construction, so the frame must
// make them first.
PatcherFrameBarContainerComponent::PatcherFrameBarContainerComponent(PatcherFrameComponent *frame,
                                                                     juce::Component *above,
                                                                     juce::Component *bar)
    : frame_(frame) {
    left_ = std::make_unique<ComponentPositioner>(frame->getPatcherToolbarComponent(2), this, 1, false);
    top_ = std::make_unique<ComponentPositioner>(above, this, 3, true);
    right_ = std::make_unique<ComponentPositioner>(frame->getPatcherToolbarComponent(3), this, 0, false);
    setBarComponent(bar);
}

PatcherFrameBarContainerComponent::~PatcherFrameBarContainerComponent() {
    right_.reset();
    top_.reset();
    left_.reset();
}

void PatcherFrameBarContainerComponent::placeTop() {
    top_->setOffset(shown_ ? 0 : -getHeight());
    top_->updateBounds();
}

void PatcherFrameBarContainerComponent::setBarComponent(juce::Component *bar) {
    // The picture is taken before the bar leaves, since it draws the slot's children, and only
    // when no other bar takes its place. The old bar is detached, not deleted.
    if (bar_) {
        if (!bar)
            snapshot_ = createComponentSnapshot(getLocalBounds(), true, 1.0f);
        removeChildComponent(bar_);
    }
    bar_ = bar;
    if (bar_) {
        snapshot_ = juce::Image();
        setSize(bar_->getWidth(), bar_->getHeight());
        addAndMakeVisible(bar_);
    }
    placeTop();
    // setSize calls resized only when the size changes, so this call places a new bar that has the
    // old bar's size.
    resized();
    left_->updateBounds();
    top_->updateBounds();
    right_->updateBounds();
}

void PatcherFrameBarContainerComponent::animateBar(bool show, int durationMs) {
    if (show == shown_)
        return;
    shown_ = show;
    const juce::Rectangle<int> from = getBounds();
    // The slot is really moved to learn its target, then put back so that the animator starts from
    // the old place. Hiding a bar 30 high takes the offset from 0 to -30.
    placeTop();
    if (durationMs < 1)
        return;
    const juce::Rectangle<int> to = getBounds();
    setBounds(from);
    juce::Desktop::getInstance().getAnimator().animateComponent(this, to, 1.0f, durationMs, false,
                                                                3.0, 0.0);
}

void PatcherFrameBarContainerComponent::paint(juce::Graphics &g) {
    if (!bar_ && snapshot_.isValid())
        g.drawImageAt(snapshot_, 0, 0);
}

void PatcherFrameBarContainerComponent::resized() {
    if (bar_)
        bar_->setBounds(getLocalBounds());
}
