/*
** windows/frame/component_positioner.cpp
** Keeping an edge of one component on an edge of another.
*/
#include "windows/frame/component_positioner.h"

#include <algorithm>

// Listens to the reference component and recomputes the positioned one's bounds at once and after
// each move or resize of the reference. The reference is held by a safe pointer, so its deletion
// merely ends the updates. The positioned component is held by a plain pointer and must stay alive
// while updates can still come.
ComponentPositioner::ComponentPositioner(juce::Component *reference, juce::Component *positioned,
                                         int kind, bool keepSize)
    : reference_(reference), positioned_(positioned), kind_(kind), keepSize_(keepSize ? 1 : 0) {
    reference_->addComponentListener(this);
    updateBounds();
}

ComponentPositioner::~ComponentPositioner() {
    if (auto *reference = reference_.getComponent())
        reference->removeComponentListener(this);
}

void ComponentPositioner::componentMovedOrResized(juce::Component &, bool, bool) { updateBounds(); }

void ComponentPositioner::updateBounds() {
    if (!reference_)
        return;
    juce::Rectangle<int> b = positioned_->getBounds();
    const juce::Rectangle<int> r = reference_->getBounds();
    int x = b.getX(), y = b.getY(), w = b.getWidth(), h = b.getHeight();
    switch (kind_) {
    case 0: {
        const int e = r.getX() + offset_;
        // With the reference's left edge at 200, no offset and a component at x 50, 100 wide:
        // keeping the size moves it to x 100, otherwise it stays at 50 and grows to 150. One
        // starting at x 250 is pulled to 200 with width 0.
        if (keepSize_)
            x = e - w;
        else
            x = std::min(x, e), w = e - x;
        break;
    }
    case 1: {
        const int e = r.getRight() + offset_;
        // The width is worked out while x still holds the old left edge, so that the right edge
        // stays put: x 320, width 100 and a new edge at 300 give 120. A right edge already passed
        // gives 0, not a negative width.
        if (!keepSize_)
            w = std::max(0, x + w - e);
        x = e;
        break;
    }
    case 2: {
        const int e = r.getY() + offset_;
        if (keepSize_)
            y = e - h;
        else
            y = std::min(y, e), h = e - y;
        break;
    }
    case 3: {
        const int e = r.getBottom() + offset_;
        if (!keepSize_)
            h = std::max(0, y + h - e);
        y = e;
        break;
    }
    default:
        break;
    }
    positioned_->setBounds(x, y, w, h);
}
