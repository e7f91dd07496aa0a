/*
** windows/frame/patcher_frame_resize.cpp
** The animated window resize after a pin change, a mode change or the
** drawer opening or closing: the window grows or shrinks within its
** monitor, or, when it cannot, the patcher gives up or takes back the
** drawer's room inside it; and the end of such a resize.
*/
#include "windows/frame/patcher_frame_component.h"

#include "windows/frame/divider_component.h"
#include "windows/frame/drawer_component.h"
#include "windows/wind/qor_top_level_window.h"

#include "patcherview/canvas/patcher_component.h"
#include "patcherview/components/patcher_viewport.h"

#include <algorithm>

namespace {

juce::ComponentAnimator &animator() { return juce::Desktop::getInstance().getAnimator(); }

// No proxy image is used, so the component itself is resized at each step and the layout runs
// along with it. Equal start and end speeds of 1.0 give an even pace.
void animate(juce::Component *c, juce::Rectangle<int> to) {
    animator().animateComponent(c, to, 1.0f, PatcherFrameComponent::resizeMs, false, 1.0, 1.0);
}

// Keeps r inside m, moved rather than shrunk where it fits.
juce::Rectangle<int> keep_inside(juce::Rectangle<int> r, juce::Rectangle<int> m) {
    if (r.getX() < m.getX())
        r.setX(m.getX());
    // The right and bottom edges are checked last and win over the left and top, so the caller has
    // to cut r to m's size first. In a monitor from 0 to 1000, a rectangle at 900 that is 200 wide
    // moves to 800.
    if (r.getRight() > m.getRight())
        r.setX(m.getRight() - r.getWidth());
    if (r.getY() < m.getY())
        r.setY(m.getY());
    if (r.getBottom() > m.getBottom())
        r.setY(m.getBottom() - r.getHeight());
    return r;
}

} // namespace

void PatcherFrameComponent::getMonitorRectReducedByWindowBorders(juce::Rectangle<int> &monitor) const {
    // Without a peer or a known frame size, the monitor area goes back unreduced.
    monitor = getParentMonitorArea();
    auto *peer = getPeer();
    if (!peer)
        return;
    const auto frame = peer->getFrameSizeIfPresent();
    if (!frame)
        return;
    monitor = frame->subtractedFrom(monitor);
    if (auto *window = dynamic_cast<const QorTopLevelWindow *>(getTopLevelComponent()))
        monitor = window->getDecoration().subtractedFrom(monitor);
}

// A drawer that opens beside the window has the room up to the monitor's
// edge: less than it wants but enough shrinks it; too little keeps it in
// the window.
void PatcherFrameComponent::fitRoomForDrawer(const juce::Rectangle<int> &monitor, int &dw) {
    const int room = monitor.getRight() - drawerRoomMargin - getScreenBounds().getRight();
    if (dw <= room)
        return;
    if (room < drawerLeastRoom) {
        // dw keeps the wanted width here, because updateWindowBounds() will take that much from
        // the patcher instead.
        cannotGrow_ = true;
        return;
    }
    drawer_->setSize(room, drawer_->getHeight());
    dw = room;
}

// Callers set drawerOpen_ and resizeAnchor_ first, since both decide the target. The patcher's
// place on the screen is the starting point: the window is built around it, fitted to the monitor,
// and then either the window or the patcher is animated.
void PatcherFrameComponent::updateWindowBounds() {
    juce::Rectangle<int> m;
    getMonitorRectReducedByWindowBorders(m);
    if (resizeAnchor_ && resizeAnchor_ == drawer_.get()) {
        // The drawer opens to the right, so the allowed area starts at the frame's present left
        // edge; otherwise the fitting could push the window to the left.
        const int x = getScreenX();
        m = {x, m.getY(), std::max(0, m.getRight() - x), m.getHeight()};
    }
    patcherAnimating_ = false;
    int dw = drawer_ ? drawer_->getSavedWidth() : 0;
    if (isWindowFullScreen())
        cannotGrow_ = true;
    else if (drawerOpen_ && drawer_ && resizeAnchor_ == drawer_.get())
        fitRoomForDrawer(m, dw);
    juce::Component *p = getComponentForPatcher();
    if (!p)
        return;
    // Taken in screen coordinates before the animation starts; shiftForTarget() holds the patcher
    // to it.
    targetPatcherBounds_ = p->getScreenBounds();
    // The drawer starts from nothing and widens as the patcher narrows, and its width is left out
    // of the window bounds worked out next.
    if (cannotGrow_ && drawerOpen_ && drawer_)
        drawer_->setSize(0, drawer_->getHeight());
    juce::Rectangle<int> r = getBoundsForPatcherComponentBounds(targetPatcherBounds_);
    if (m.getWidth() < r.getWidth()) {
        r.setWidth(m.getWidth());
        if (resizeAnchor_ && resizeAnchor_ == drawer_.get())
            cannotGrow_ = true;
    }
    if (m.getHeight() < r.getHeight())
        r.setHeight(m.getHeight());
    const juce::Rectangle<int> kept = keep_inside(r, m);
    // If fitting moves the window, the patcher's target moves along: a window pushed from 1800 to
    // 1700 takes 100 off the target's x.
    targetPatcherBounds_ += kept.getPosition() - r.getPosition();
    r = kept;
    if (cannotGrow_) {
        // Opening with dw 250 takes a 900 wide patcher to 650; with a divider of 8 and no side
        // toolbars, layout() gives the drawer 242. Closing adds 8 and 242 back, which makes 900
        // again.
        juce::Rectangle<int> pr = p->getBounds();
        if (drawerOpen_)
            pr.setWidth(pr.getWidth() - dw);
        else
            pr.setWidth(pr.getWidth() + (divider_ ? divider_->getWidth() : 0) +
                        (drawer_ ? drawer_->getWidth() : 0));
        animatePatcherTo(pr);
    } else {
        animateWindowTo(r);
    }
}

void PatcherFrameComponent::animatePatcherTo(juce::Rectangle<int> r) {
    // Set before the animation starts, because layout() reads it to give the drawer what the
    // patcher leaves.
    patcherAnimating_ = true;
    animate(getComponentForPatcher(), r);
}

// The window's bounds are those of its content, this frame.
void PatcherFrameComponent::animateWindowTo(juce::Rectangle<int> r) {
    windowAnimating_ = true;
    juce::Component *top = getTopLevelComponent();
    if (auto *window = dynamic_cast<QorTopLevelWindow *>(top)) {
        window->setAnimatingBounds(true);
        // Adds back the decoration that getMonitorRectReducedByWindowBorders() took off, since the
        // top-level window is what gets animated.
        r = window->getDecoration().addedTo(r);
    }
    animate(top, r);
}

void PatcherFrameComponent::cancelCurrentWindowAnimation() {
    juce::Component *c = windowAnimating_    ? getTopLevelComponent()
                         : patcherAnimating_ ? getComponentForPatcher()
                                             : nullptr;
    if (!c)
        return;
    // The component jumps to its final bounds, and the synchronous message lets
    // changeListenerCallback() finish the old resize before this returns. endOfResize() clears
    // resizeAnchor_, so callers must set the anchor after this call.
    animator().cancelAnimation(c, true);
    animator().sendSynchronousChangeMessage();
}

void PatcherFrameComponent::changeListenerCallback(juce::ChangeBroadcaster *) {
    if (!windowAnimating_ && !patcherAnimating_)
        return;
    auto &a = animator();
    // The animator is shared by the whole desktop, so a message may concern some other component;
    // the resize ends only when the window, canvas and tabs are all at rest.
    if (a.isAnimating(getTopLevelComponent()) || a.isAnimating(patcherComponent_.getComponent()) ||
        (tabComponent_ && a.isAnimating(tabComponent_.getComponent())))
        return;
    endOfResize();
}

void PatcherFrameComponent::endOfResize() {
    if (windowAnimating_)
        if (auto *window = dynamic_cast<QorTopLevelWindow *>(getTopLevelComponent()))
            window->setAnimatingBounds(false);
    // Cleared before layout(), which then takes its resting branch.
    windowAnimating_ = patcherAnimating_ = modeChangePending_ = false;
    resizeAnchor_ = nullptr;
    // The drawer and divider stay visible while they close and are hidden only now.
    if (!drawerOpen_) {
        if (divider_)
            divider_->setVisible(false);
        if (drawer_)
            drawer_->setVisible(false);
    }
    layout(0);
    auto *canvas = dynamic_cast<PatcherComponent *>(patcherComponent_.getComponent());
    PatcherViewport *viewport = canvas ? canvas->getViewport() : nullptr;
    if (!viewport)
        return;
    const juce::Point<int> at{viewport->getViewPositionX(), viewport->getViewPositionY()};
    if (!drawerOpen_) {
        // The canvas scrolled to keep the selection in sight goes back.
        if (at == scrolledViewPosition_) {
            // Done only if the view has not been scrolled since: moved from 0 to 120 on opening,
            // it returns to 0 if still at 120, but a view now at 150 stays.
            viewport->setViewPosition(savedViewPosition_.x, savedViewPosition_.y);
            canvas->doUpdateBounds();
        }
    } else if (cannotGrow_) {
        // The patcher has lost width to the drawer, which may cover the selection's place; both
        // positions are kept for the way back.
        savedViewPosition_ = at;
        canvas->scrollSelectedObjectsIntoView(false);
        scrolledViewPosition_ = {viewport->getViewPositionX(), viewport->getViewPositionY()};
    }
}
