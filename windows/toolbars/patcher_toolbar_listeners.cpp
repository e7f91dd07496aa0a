/*
** windows/toolbars/patcher_toolbar_listeners.cpp
** Sliding an unpinned toolbar in and out after the pointer, the pin, and
** the pop-up click that opens the edit menu.
*/
#include "windows/toolbars/patcher_toolbar_listeners.h"

#include "windows/frame/patcher_frame_component.h"
#include "windows/toolbars/patcher_toolbar_component.h"
#include "windows/toolbars/patcher_toolbar_item_component.h"
#include "windows/toolbars/toolbar_control_component.h"

#include "files/translation/translation_string.h"

#include "qor/symbol.h"

// Decides from pointer movement when an unpinned toolbar slides in or out, and handles its pin and
// edit menu clicks. The frame listener gets events from the whole frame, tests them against the
// activation area and starts one timer that serves both directions, with showPending_ telling
// which. It also tells the toolbar whether the pointer is inside, which the pin reads when
// painting. All three classes keep a plain pointer to the toolbar, which must outlive them.
PatcherToolbarPatcherComponentMouseListener::PatcherToolbarPatcherComponentMouseListener(
    PatcherToolbarComponent *toolbar)
    : toolbar_(toolbar) {
    if (PatcherFrameComponent *frame = toolbar->getFrame()) {
        // The true asks for events of nested children too, so an event's own position may be
        // relative to any component; the handlers therefore work from screen positions.
        frame->addMouseListener(this, true);
        frame->addComponentListener(this);
    }
}

PatcherToolbarPatcherComponentMouseListener::~PatcherToolbarPatcherComponentMouseListener() {
    stopTimer();
    // The frame is asked for again here, so the toolbar must still be alive and still know the
    // frame it was registered with.
    if (PatcherFrameComponent *frame = toolbar_->getFrame()) {
        frame->removeMouseListener(this);
        frame->removeComponentListener(this);
    }
}

// An empty result contains no point, so a pinned toolbar or another mode needs no separate test in
// isScreenPositionInActivationArea.
juce::Rectangle<int> PatcherToolbarPatcherComponentMouseListener::getActivationArea() const {
    PatcherFrameComponent *frame = toolbar_->getFrame();
    if (!frame || toolbar_->getToolbarMode() != PatcherToolbarComponent::dynamicToolbars ||
        toolbar_->isPinned())
        return {};
    const int m = PatcherToolbarComponent::activationMargin;
    juce::Rectangle<int> area = toolbar_->getBoundsForDynamicLayout().expanded(m);
    // setHeight keeps the top edge, so the area grows downwards over the bars below. While the
    // toolbar is shown all top bars count, so moving onto one does not hide it; while hidden, only
    // the bars that hide along with it count.
    if (toolbar_->getPosition() == PatcherToolbarComponent::top)
        area.setHeight(area.getHeight() + (toolbar_->isShown()
                                               ? frame->getHeightOfAllTopBars()
                                               : frame->getHeightOfTopBarsThatShouldHideWithTheTopPatcherToolbar()));
    area.setSize(std::max(0, area.getWidth()), std::max(0, area.getHeight()));
    return area.getIntersection(frame->getBoundsForPatcherAndVisibleBars().expanded(m));
}

bool PatcherToolbarPatcherComponentMouseListener::isScreenPositionInActivationArea(juce::Point<int> screen) const {
    PatcherFrameComponent *frame = toolbar_->getFrame();
    if (!frame)
        return false;
    // The toolbar's bounds are those in its parent, the frame's focus
    // container, which covers the frame.
    juce::Component *parent = toolbar_->getParentComponent() ? toolbar_->getParentComponent() : frame;
    return getActivationArea().contains(parent->getLocalPoint(nullptr, screen));
}

// Starts or cancels the timer and leaves the sliding to timerCallback. Nothing happens during an
// animation, when the bounds are still changing.
void PatcherToolbarPatcherComponentMouseListener::activateIfMouseEventIsInRange(const juce::MouseEvent &e) {
    PatcherFrameComponent *frame = toolbar_->getFrame();
    if (toolbar_->isPinned() || !frame || frame->isWindowAnimating() || toolbar_->isAnimating())
        return;
    if (isScreenPositionInActivationArea(e.getScreenPosition())) {
        if (toolbar_->isShown()) {
            // Cancels a waiting hide: a pointer that leaves and is back after 300 ms, within the
            // 400 ms delay, keeps the toolbar out. A pending show is left to finish.
            if (!showPending_)
                stopTimer();
        } else if (!juce::ModifierKeys::getCurrentModifiersRealtime().isLeftButtonDown() && !isTimerRunning()) {
            // Reached only with the left button up, so dragging something to the edge does not
            // bring the toolbar in, and with no timer running, so further movement does not
            // restart the 150 ms.
            showPending_ = 1;
            startTimer(showDelayMs);
        }
        return;
    }
    // Keyboard focus in the toolbar or a top bar keeps it out, so it does not vanish under someone
    // typing. A running timer is not restarted, so the delay counts from the first event outside.
    if (!toolbar_->isShown() || isTimerRunning() || toolbar_->hasKeyboardFocus(true) ||
        frame->anyTopBarsHaveFocus())
        return;
    showPending_ = 0;
    startTimer(hideDelayMs);
}

void PatcherToolbarPatcherComponentMouseListener::timerCallback() {
    if (showPending_) {
        // The pointer may have moved on during the delay without cancelling the show, so its place
        // is checked again. The hide needs no such check, as coming back in stops the timer.
        if (isScreenPositionInActivationArea(juce::Desktop::getMousePosition()))
            toolbar_->showDynamicToolbar(true);
        showPending_ = 0;
    } else {
        toolbar_->hideDynamicToolbar(true);
    }
    // JUCE timers repeat; stopping here makes each show or hide a single shot.
    stopTimer();
}

// Leaving one child for another also arrives as an exit, so the flag comes from the position and
// not from the kind of event.
void PatcherToolbarPatcherComponentMouseListener::updatePointerInside(const juce::MouseEvent &e) {
    const juce::Point<int> p = toolbar_->getLocalPoint(nullptr, e.getScreenPosition());
    toolbar_->setPointerInside(toolbar_->getLocalBounds().contains(p));
}

void PatcherToolbarPatcherComponentMouseListener::mouseMove(const juce::MouseEvent &e) {
    activateIfMouseEventIsInRange(e);
}

void PatcherToolbarPatcherComponentMouseListener::mouseEnter(const juce::MouseEvent &e) {
    updatePointerInside(e);
    activateIfMouseEventIsInRange(e);
}

void PatcherToolbarPatcherComponentMouseListener::mouseExit(const juce::MouseEvent &e) { updatePointerInside(e); }

void PatcherToolbarPatcherComponentMouseListener::componentMovedOrResized(juce::Component &, bool, bool resized) {
    PatcherFrameComponent *frame = toolbar_->getFrame();
    // Only a change of size slides the toolbar out. Moving the window does not, nor does the
    // frame's own animation, which resizes it as well.
    if (resized && frame && toolbar_->getToolbarMode() == PatcherToolbarComponent::dynamicToolbars &&
        !frame->isWindowAnimating())
        toolbar_->hideDynamicToolbar(true);
}

void PatcherToolbarEditorMouseListener::mouseDown(const juce::MouseEvent &e) {
    if (!e.mods.isPopupMenu())
        return;
    PatcherToolbarItemComponent *item = nullptr;
    // Climbs from the component hit to the toolbar, since the click may land on a child of an
    // item. Reaching the toolbar leaves item null, and the menu then opens for no item in
    // particular.
    for (juce::Component *c = e.eventComponent; c && c != toolbar_; c = c->getParentComponent())
        if ((item = dynamic_cast<PatcherToolbarItemComponent *>(c)) != nullptr)
            break;
    toolbar_->showEditMenu(e.getScreenPosition(), item);
}

PatcherToolbarPinComponent::PatcherToolbarPinComponent(PatcherToolbarComponent *toolbar) : toolbar_(toolbar) {}

PatcherToolbarPinComponent::~PatcherToolbarPinComponent() { hideCaption(); }

// The first point is the tip. For the top side in a 10 x 6 pin it is (5, 0) with the base from (0,
// 6) to (10, 6), pointing up; the default case, the bottom, points down.
juce::Path PatcherToolbarPinComponent::triangleFor(int position, float w, float h) {
    juce::Path p;
    switch (position) {
    case PatcherToolbarComponent::top:
        p.addTriangle(w / 2, 0, 0, h, w, h);
        break;
    case PatcherToolbarComponent::left:
        p.addTriangle(0, h / 2, w, 0, w, h);
        break;
    case PatcherToolbarComponent::right:
        p.addTriangle(w, h / 2, 0, 0, 0, h);
        break;
    default:
        p.addTriangle(w / 2, h, 0, 0, w, 0);
        break;
    }
    return p;
}

void PatcherToolbarPinComponent::paint(juce::Graphics &g) {
    // The pin stays invisible until the pointer is somewhere in the toolbar, and turns yellow when
    // it is over the pin itself.
    if (toolbar_->getToolbarMode() != PatcherToolbarComponent::dynamicToolbars || !toolbar_->isPointerInside())
        return;
    g.setColour(isMouseOver() ? qor::toolbar_theme_colour("yellowpin") : qor::toolbar_theme_colour("toolbar_background_active").brighter(0.25f));
    g.fillPath(triangleFor(toolbar_->getPosition(), float(getWidth()), float(getHeight())));
}

void PatcherToolbarPinComponent::mouseDown(const juce::MouseEvent &e) {
    if (toolbar_->getToolbarMode() != PatcherToolbarComponent::dynamicToolbars)
        return;
    if (e.mods.isAltDown())
        toolbar_->setAllToolbarsPinned(!toolbar_->isPinned());
    else
        toolbar_->setToolbarPinned(!toolbar_->isPinned(), true);
    repaint();
}

void PatcherToolbarPinComponent::mouseEnter(const juce::MouseEvent &) {
    if (toolbar_->getToolbarMode() != PatcherToolbarComponent::dynamicToolbars)
        return;
    PatcherFrameComponent *frame = toolbar_->getFrame();
    const juce::String text = String_tr(toolbar_->isPinned() ? "Unpin toolbar" : "Pin toolbar");
    auto *caption = new ToolbarCaptionComponent(this, text, getScreenBounds(), toolbar_->getPosition(),
                                                frame ? frame->getScreenBounds() : getScreenBounds(),
                                                qor::toolbar_theme_colour("yellowpin"), qor::toolbar_theme_colour("toolbar_background_active"),
                                                toolbar_->captionWouldBeOverTabs());
    // Handed over before the delay starts, so the container can delete the bubble even if the
    // pointer leaves before it has appeared.
    setCaption(caption);
    caption->show(false);
    repaint();
}

void PatcherToolbarPinComponent::mouseExit(const juce::MouseEvent &) {
    if (toolbar_->getToolbarMode() == PatcherToolbarComponent::dynamicToolbars)
        repaint();
    // Outside the mode test, so a bubble raised before a change of mode still goes.
    hideCaption();
}
