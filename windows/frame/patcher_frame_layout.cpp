/*
** windows/frame/patcher_frame_layout.cpp
** Where the frame puts its children: the room the toolbars and the top
** bars take, kiosk mode, the drawer following a hand resize, the patcher
** held still on the screen while the window animates, and each toolbar
** on its side.
*/
#include "windows/frame/patcher_frame_component.h"

#include "windows/frame/divider_component.h"
#include "windows/frame/drawer_component.h"
#include "windows/frame/patcher_frame_bar_container_component.h"
#include "windows/frame/patcher_frame_component_focus_container.h"
#include "windows/wind/qor_top_level_window.h"

#include <algorithm>

namespace {

// While the drawer follows a hand resize, a computed drawer width at or below this is refused if
// it would shrink the drawer; layout() then takes the change from the patcher.
constexpr int k_followLeastWidth = 49;

// A slot takes patcher room only when it is shown and holds a bar component; shown_height() below
// does not ask for the component.
int slot_height(const PatcherFrameBarContainerComponent *slot) {
    return slot && slot->getBarComponent() && slot->isShown() ? slot->getHeight() : 0;
}

int shown_height(const PatcherFrameBarContainerComponent *slot) {
    return slot && slot->isShown() ? slot->getHeight() : 0;
}

} // namespace

// A toolbar counts while it is laid out as showing, or while the window
// animation that it (or a mode change) started runs.
static bool counts_for_layout(const PatcherToolbarComponent *t, bool animating, bool pending,
                              const juce::Component *anchor, int mode) {
    // A hidden toolbar takes no room in either case. During a window animation the anchor toolbar
    // still counts even if shouldToolbarBeShowing() already says no, so its strip does not vanish
    // before the window has changed size.
    return t->isVisible() &&
           ((animating && (pending || anchor == t)) || t->shouldToolbarBeShowing(mode));
}

int PatcherFrameComponent::getToolbarHeightForLayout(const PatcherToolbarComponent *t) const {
    if (!t || t->isVertical() ||
        !counts_for_layout(t, windowAnimating_, modeChangePending_, resizeAnchor_, toolbarMode_))
        return 0;
    return t->getHeight();
}

int PatcherFrameComponent::getToolbarWidthForLayout(const PatcherToolbarComponent *t) const {
    if (!t || !t->isVertical() ||
        !counts_for_layout(t, windowAnimating_, modeChangePending_, resizeAnchor_, toolbarMode_))
        return 0;
    return t->getWidth();
}

// While the top toolbar slides in and out, the find and palette bars
// overlay the canvas; only the message bar pushes it down.
int PatcherFrameComponent::getHeightOfTopBarsThatCurrentlyConsumePatcherSpace() const {
    const PatcherToolbarComponent *top = toolbars_[1].get();
    // With the toolbars switched off, or the top one pinned, all three bars take room.
    if (top && toolbarMode_ != PatcherToolbarComponent::noToolbars && !top->isPinned())
        return slot_height(messageSlot_.get());
    return slot_height(paletteSlot_.get()) + slot_height(findSlot_.get()) +
           slot_height(messageSlot_.get());
}

int PatcherFrameComponent::getHeightOfAllTopBars() const {
    return shown_height(paletteSlot_.get()) + shown_height(findSlot_.get()) +
           shown_height(messageSlot_.get());
}

int PatcherFrameComponent::getHeightOfTopBarsThatShouldHideWithTheTopPatcherToolbar() const {
    return shown_height(paletteSlot_.get());
}

// The toolbars are indexed by side: 0 bottom, 1 top, 2 left, 3 right. The divider's width is
// filled in even while the drawer is closed, so a caller has to check the drawer itself before
// deducting it.
PatcherFrameComponent::Measures PatcherFrameComponent::measure() const {
    Measures m{};
    m.top = getToolbarHeightForLayout(toolbars_[1].get());
    m.left = getToolbarWidthForLayout(toolbars_[2].get());
    m.right = getToolbarWidthForLayout(toolbars_[3].get());
    m.bottom = getToolbarHeightForLayout(toolbars_[0].get());
    m.bars = getHeightOfTopBarsThatCurrentlyConsumePatcherSpace();
    m.divider = divider_ ? divider_->getWidth() : 0;
    return m;
}

bool PatcherFrameComponent::drawerShown() const { return drawer_ && drawerOpen_ && !kiosk_; }

bool PatcherFrameComponent::drawerFollowsWindow() const {
    if (!drawerShown())
        return false;
    auto *window = dynamic_cast<QorTopLevelWindow *>(getTopLevelComponent());
    // Without the command key held at this moment, a hand resize goes through the ordinary layout,
    // where the drawer keeps its width and the patcher takes the change.
    return window && window->isUserSizing() &&
           juce::ModifierKeys::getCurrentModifiersRealtime().isCommandDown();
}

void PatcherFrameComponent::updateKiosk() {
    juce::Component *k = juce::Desktop::getInstance().getKioskModeComponent();
    const bool kiosk = k && (k == this || k->isParentOf(this));
    if (kiosk == kiosk_)
        return;
    // Worked out from the new state, because kiosk_ still holds the old one here. Leaving kiosk
    // mode brings the drawer back only if it is open.
    const bool show = !kiosk && drawerOpen_;
    if (divider_)
        divider_->setVisible(show);
    if (drawer_)
        drawer_->setVisible(show);
    kiosk_ = kiosk;
}

// Also run when the canvas or the tabs moved or resized.
void PatcherFrameComponent::resized() {
    // A new frame size cancels the earlier finding that the window has no room to grow.
    // endOfResize() calls layout() directly instead, because it still has to read this flag
    // afterwards.
    cannotGrow_ = false;
    layout(0);
    sizeClickScreen();
}

// The layout's own resize of the canvas needs no second layout.
void PatcherFrameComponent::componentMovedOrResized(juce::Component &component, bool, bool wasResized) {
    // This also drives the drawer while the patcher animates: a step that resizes the canvas or
    // tabs ends in layout(0), which hands the drawer the width the patcher gave up.
    if (wasResized && !layingOut_ &&
        (&component == patcherComponent_.getComponent() || &component == tabComponent_.getComponent()))
        layout(0);
}

// A drawerWidth of 0 means the drawer keeps its present width. The focus container is first reset
// to the whole frame, because shiftForTarget() measures its offset from there, and updateKiosk()
// runs before kiosk_ and drawerShown() are read.
void PatcherFrameComponent::layout(int drawerWidth) {
    juce::Component *p = getComponentForPatcher();
    Measures m = measure();
    int d = drawerWidth;
    if (drawer_) {
        if (drawerWidth)
            drawer_->setSize(drawerWidth, drawer_->getHeight());
        d = drawer_->getWidth();
    }
    focusContainer_->setBounds(getLocalBounds());
    updateKiosk();
    // The top bars keep their room in kiosk mode, so m.bars is left as measured.
    if (kiosk_)
        m.top = m.left = m.right = m.bottom = 0;
    if (!p)
        return;
    const juce::ScopedValueSetter<bool> inside(layingOut_, true);
    const bool shown = drawerShown();
    const bool follows = drawerFollowsWindow();
    const int W = getWidth(), H = getHeight(), dv = m.divider;
    juce::Rectangle<int> r = p->getBounds();
    if (windowAnimating_) {
        // While the window animates, the patcher keeps its size and only its place is worked out.
        r.setPosition(m.left, m.top + m.bars);
        if (shown && resizeAnchor_ == toolbars_[2].get()) {
            // The left toolbar's strip is changing, so the patcher is placed from the right: with
            // W 1000, d 200, dv 8, no right toolbar and a patcher 700 wide, x is 92.
            r.setX(W - d - dv - m.right - r.getWidth());
        } else if (shown && resizeAnchor_ == toolbars_[3].get()) {
            m.right = W - d - dv - m.left - r.getWidth();
        } else if (shown && modeChangePending_) {
            // A mode change can alter both sides, so the spare width is halved: 1000 - 200 - 8 -
            // 700 leaves 92, which gives 46 on the left and 46 on the right.
            m.right = (W - d - dv - r.getWidth()) / 2;
            r.setX(m.right);
        }
    } else if (patcherAnimating_ || follows) {
        int pw = r.getWidth();
        // Here the patcher's width leads and the drawer takes the rest.
        d = W - m.left - dv - m.right - pw;
        // For example, a drawer 55 wide in a window made 10 narrower would come to 45; it stays at
        // 55 and the patcher loses the 10 instead. A drawer that is growing passes, since d is
        // then not below its width.
        if (follows && d <= k_followLeastWidth && d < drawer_->getWidth()) {
            d = drawer_->getWidth();
            pw = W - m.left - m.right - d - dv;
        }
        r = {m.left, m.top + m.bars, pw, H - m.top - m.bottom - m.bars};
    } else {
        const int pw = W - m.left - m.right - (shown ? d + dv : 0);
        r = {m.left, m.top + m.bars, pw, H - m.top - m.bottom - m.bars};
    }
    p->setBounds(r);
    if (windowAnimating_ && resizeAnchor_ != drawer_.get())
        shiftForTarget(p->getBounds());
    r = p->getBounds();
    // m.right may have been changed above to hold the spare width, which keeps the divider against
    // the drawer during the animation.
    if (divider_)
        divider_->setBounds(r.getX() + m.right + r.getWidth(), 0, dv, H);
    if (drawer_) {
        // The remainder is negative when the patcher is wider than the room left, hence the floor
        // of 0.
        drawer_->setBounds(r.getX() + m.right + dv + r.getWidth(), 0, std::max(0, d), H);
        if (follows)
            drawer_->storeWidth(drawer_->getWidth());
    }
    placeToolbars(r, m);
}

// The patcher stays where it was on the screen while the window around
// it grows or shrinks.
void PatcherFrameComponent::shiftForTarget(juce::Rectangle<int>) {
    juce::Component *p = getComponentForPatcher();
    const juce::Point<int> at = p->getScreenPosition();
    // The container moves back by the drift and grows by the same amount, so its right and bottom
    // edges stay put. A patcher found at x 110 with its target at 100 puts the container at -10,
    // 10 wider.
    const int dx = at.x - targetPatcherBounds_.getX(), dy = at.y - targetPatcherBounds_.getY();
    auto fc = focusContainer_->getBounds();
    focusContainer_->setBounds(-dx, -dy, fc.getWidth() + dx, fc.getHeight() + dy);
}

void PatcherFrameComponent::placeToolbars(juce::Rectangle<int> p, const Measures &m) {
    auto &animator = juce::Desktop::getInstance().getAnimator();
    const auto fc = focusContainer_->getBounds();
    // Toolbars are placed in the container's coordinates, where -fc.getX() is the frame's left
    // edge once the container has been shifted.
    const int x0 = resizeAnchor_ == toolbars_[2].get() || resizeAnchor_ == drawer_.get() ? -fc.getX() : 0;
    const int span = p.getX() + m.right + p.getWidth();
    const int bars = m.bars;
    // The side toolbars run along the top and bottom toolbars as laid out.
    const int sideY = p.getY() - bars - m.top;
    const int sideH = m.top + bars + p.getHeight() + m.bottom;
    for (auto &owned : toolbars_) {
        PatcherToolbarComponent *t = owned.get();
        if (!t->isPinned() && t->isShown())
            continue; // a slid-in toolbar places itself
        // Stops the toolbar where it is; a running animation would otherwise go on moving it after
        // it is placed here.
        animator.cancelAnimation(t, false);
        // The pinned toolbar that caused the resize sticks to the window's edge as that edge
        // moves; the others stick to the patcher.
        const bool anchored = resizeAnchor_ == t && t->isPinned();
        switch (t->getPosition()) {
        case PatcherToolbarComponent::bottom:
            t->setBounds(x0, anchored ? fc.getBottom() - t->getHeight() : p.getBottom(), span,
                         t->getHeight());
            break;
        case PatcherToolbarComponent::top:
            // A pinned toolbar 30 high has the patcher at 30 plus the bars, so it lands at 0.
            // Unpinned and hidden it takes no room, and it lands at -30, just above the frame.
            t->setBounds(x0, anchored ? -fc.getY() : p.getY() - bars - t->getHeight(), span,
                         t->getHeight());
            break;
        case PatcherToolbarComponent::left:
            t->setBounds(anchored ? -fc.getX() : p.getX() - t->getWidth(), sideY, t->getWidth(), sideH);
            break;
        case PatcherToolbarComponent::right:
            t->setBounds(anchored ? fc.getRight() - t->getWidth() : p.getRight(), sideY, t->getWidth(),
                         sideH);
            break;
        }
    }
}
