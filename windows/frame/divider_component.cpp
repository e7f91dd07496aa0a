/*
** windows/frame/divider_component.cpp
** The divider between a patcher and its drawer: the drag that resizes the
** drawer, and its colour after its window's active state.
*/
#include "windows/frame/divider_component.h"

#include "windows/frame/divider_component_listener.h"
#include "windows/frame/drawer_component.h"
#include "windows/frame/patcher_frame_component.h"
#include "windows/wind/jwind.h"

#include "styles/colors/jcolor_juce.h"

#include "qor/attr.h"
#include "qor/symbol.h"

#include <algorithm>

// Turns mouse drags on the bar into width requests for its listener; it never resizes the drawer
// itself. A press asks whether the window allows resizing, announces the drag and records the
// drawer's bounds. Each drag then measures from those recorded bounds, and the release hands them
// back to the listener. Hovering sets the cursor by the same permission.
DividerComponent::DividerComponent(DrawerComponent *drawer, DividerComponentListener *listener)
    : drawer_(drawer), listener_(listener) {
    setSize(width, 0);
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
}

bool DividerComponent::isWindowActive() const {
    auto *window = findParentComponentOfClass<juce::TopLevelWindow>();
    if (!window)
        return false;
    return window->isActiveWindow() || jwind_isactivenonfloatingwindow(window) ||
           jwind_isfloating(window);
}

void DividerComponent::paint(juce::Graphics &g) {
    // Grey is what gets painted if the lookup leaves the colour untouched.
    juce::Colour colour = juce::Colours::grey;
    jcolor_getjucecolor(gensym(isWindowActive() ? "toolbar_divider_active" : "toolbar_divider_inactive"),
                        colour);
    g.fillAll(colour);
}

// A window of a fixed size (a tour's) keeps its drawer's width too.
bool DividerComponent::canResize() const {
    auto *frame = findParentComponentOfClass<PatcherFrameComponent>();
    object *view = frame ? frame->getPatcherview() : nullptr;
    // Without a frame or a view there is nothing to forbid it, so the answer is yes.
    return !view || !object_attr_getlong(view, gensym("drawer_cantresize"));
}

void DividerComponent::mouseEnter(const juce::MouseEvent &) {
    dragging_ = false;
    setMouseCursor(canResize() ? juce::MouseCursor::LeftRightResizeCursor
                               : juce::MouseCursor::NormalCursor);
}

void DividerComponent::mouseExit(const juce::MouseEvent &) {
    setMouseCursor(juce::MouseCursor::NormalCursor);
}

void DividerComponent::mouseDown(const juce::MouseEvent &) {
    // The permission is taken once per press; a refused press sends the listener neither drags nor
    // a stop.
    dragging_ = canResize();
    if (!dragging_)
        return;
    listener_->dividerBarDragStart();
    if (drawer_)
        dragStartBounds_ = drawer_->getBounds();
}

// Dragging left widens the drawer, up to the whole parent.
void DividerComponent::mouseDrag(const juce::MouseEvent &e) {
    if (!drawer_ || !dragging_)
        return;
    // The distance is negative to the left: a drawer 300 wide dragged 50 pixels left asks for 350.
    // In a parent 1000 wide the limit is 997, which leaves room for the bar.
    const int most = getParentWidth() - getWidth();
    // The upper limit is held at 0 or more because std::clamp needs its bounds in order, even in a
    // parent narrower than the bar.
    const int w = std::clamp(dragStartBounds_.getWidth() - e.getDistanceFromDragStartX(), 0,
                             std::max(0, most));
    listener_->dividerBarDragged(w, drawer_->getHeight());
}

void DividerComponent::mouseUp(const juce::MouseEvent &) {
    if (dragging_)
        listener_->dividerBarDragStop(dragStartBounds_);
    dragging_ = false;
}
