/*
** windows/frame/patcher_frame_conversions.cpp
** Between the bounds of a patcher window and those of its patcher: the
** toolbars, the top bars that take patcher room and an open drawer lie
** around the patcher; the saved patcher rectangle takes in the bars.
*/
#include "windows/frame/patcher_frame_component.h"

#include "windows/frame/divider_component.h"
#include "windows/frame/drawer_component.h"

#include "qor/geometry.h"

#include <algorithm>

namespace {

int visible_width(const juce::Component *c) { return c && c->isVisible() ? c->getWidth() : 0; }

} // namespace

juce::Rectangle<int> PatcherFrameComponent::getBoundsForPatcherComponentBounds(juce::Rectangle<int> p) {
    const Measures m = measure();
    int x = p.getX() - m.left;
    const int y = p.getY() - m.top - m.bars;
    int r = std::max(x, p.getRight() + m.right);
    const int b = std::max(y, p.getBottom() + m.bottom);
    if (drawerOpen_) {
        r += visible_width(divider_.get());
        x = std::min(x, r);
        r += visible_width(drawer_.get());
        x = std::min(x, r);
    }
    return {x, y, r - x, b - y};
}

juce::Rectangle<int> PatcherFrameComponent::getPatcherComponentBoundsForWindowBounds(juce::Rectangle<int> w) {
    const Measures m = measure();
    int x = w.getX() + m.left;
    const int y = w.getY() + m.top + m.bars;
    int r = std::max(x, w.getRight() - m.right);
    const int b = std::max(y, w.getBottom() - m.bottom);
    if (drawerOpen_) {
        r -= visible_width(divider_.get());
        x = std::min(x, r);
        r -= visible_width(drawer_.get());
        x = std::min(x, r);
    }
    return {x, y, r - x, b - y};
}

juce::Rectangle<int> PatcherFrameComponent::getBoundsForPatcherAndVisibleBars() const {
    const juce::Component *pc = getComponentForPatcher();
    const juce::Rectangle<int> p = pc ? pc->getBounds() : juce::Rectangle<int>();
    const Measures m = measure();
    const int w = std::max(0, p.getWidth() + m.left) + m.right;
    const int h = std::max(0, m.top + m.bars + p.getHeight()) + m.bottom;
    return {p.getX() - m.left, p.getY() - m.top - m.bars, w, h};
}

// The saved rectangle starts above the bars, so that the window opens
// with room for them.
void PatcherFrameComponent::adjustPatcherRectForSave(_rect *rect) const {
    if (!rect)
        return;
    const int bars = getHeightOfTopBarsThatCurrentlyConsumePatcherSpace();
    rect->y -= bars;
    rect->height += bars;
}
