/*
** windows/wind/patcher_bounds_constrainer.cpp
** Constraining a resize of a patcher window: the proposed window bounds
** become the canvas bounds they would give, the dragged edges of the
** canvas are held within the limits while the opposite edges stay, and
** the result goes back through the frame to window bounds.
*/
#include "windows/wind/patcher_bounds_constrainer.h"

#include "windows/wind/patcher_window_frame.h"
#include "windows/wind/qor_top_level_window.h"

#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <algorithm>

namespace {

// The minimum wins when the limits cross; never below 0.
int clamp_size(int size, int least, int most) {
    return std::max(0, std::max(least, std::min(size, most)));
}

// The native frame, and the window's own decoration (its menu bar) inside.
juce::BorderSize<int> native_frame(juce::ComponentPeer &peer, const juce::Component &frame) {
    const auto measured = peer.getFrameSizeIfPresent();
    juce::BorderSize<int> edge = measured ? *measured : juce::BorderSize<int>();
    if (auto *window = dynamic_cast<const QorTopLevelWindow *>(frame.getTopLevelComponent())) {
        const juce::BorderSize<int> own = window->getDecoration();
        edge = {edge.getTop() + own.getTop(), edge.getLeft() + own.getLeft(),
                edge.getBottom() + own.getBottom(), edge.getRight() + own.getRight()};
    }
    return edge;
}

} // namespace

PatcherBoundsConstrainer::PatcherBoundsConstrainer(object *owner) {
    juce::Component *frame = nullptr;
    if (owner && my_object_getmethod(owner, gensym("getframecomponent")))
        object_method(owner, gensym("getframecomponent"), &frame);
    frame_ = frame;
}

void PatcherBoundsConstrainer::forgetFrame() { frame_ = nullptr; }

void PatcherBoundsConstrainer::checkBounds(juce::Rectangle<int> &bounds,
                                           const juce::Rectangle<int> &previousBounds,
                                           const juce::Rectangle<int> &limits,
                                           bool isStretchingTop, bool isStretchingLeft,
                                           bool isStretchingBottom, bool isStretchingRight) {
    auto *layout = dynamic_cast<PatcherWindowFrame *>(frame_.getComponent());
    if (!layout) {
        ComponentBoundsConstrainer::checkBounds(bounds, previousBounds, limits, isStretchingTop,
                                                isStretchingLeft, isStretchingBottom,
                                                isStretchingRight);
        return;
    }
    juce::ComponentPeer *peer = frame_->getPeer();
    if (!peer)
        return;
    const juce::BorderSize<int> edge = native_frame(*peer, *frame_);
    auto canvas = layout->getPatcherComponentBoundsForWindowBounds(edge.subtractedFrom(bounds));
    if (isStretchingTop) {
        const int bottom = canvas.getBottom();
        canvas.setHeight(clamp_size(canvas.getHeight(), getMinimumHeight(), getMaximumHeight()));
        canvas.setY(bottom - canvas.getHeight());
    }
    if (isStretchingLeft) {
        const int right = canvas.getRight();
        canvas.setWidth(clamp_size(canvas.getWidth(), getMinimumWidth(), getMaximumWidth()));
        canvas.setX(right - canvas.getWidth());
    }
    if (isStretchingRight)
        canvas.setWidth(clamp_size(canvas.getWidth(), getMinimumWidth(), getMaximumWidth()));
    if (isStretchingBottom)
        canvas.setHeight(clamp_size(canvas.getHeight(), getMinimumHeight(), getMaximumHeight()));
    bounds = edge.addedTo(layout->getBoundsForPatcherComponentBounds(canvas));
}
