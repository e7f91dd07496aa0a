/*
** windows/auxiliary/window_follower.cpp
*/
#include "windows/auxiliary/window_follower.h"

// Listens to a top-level window and moves, raises, shows or hides a second component with it. The
// distance is measured once at the start and again in setEdges, and each move is worked out from
// it.
WindowFollower::WindowFollower(juce::Component *p, juce::Component *f, int e)
    : follower(p), followed(f ? f->getTopLevelComponent() : nullptr), edges(e) {
    if (auto *target = followed.getComponent()) {
        target->addComponentListener(this);
        if (p)
            offset = offsetFor(p->getBounds(), target->getBounds(), edges);
    }
}

WindowFollower::~WindowFollower() {
    if (auto *target = followed.getComponent())
        target->removeComponentListener(this);
}

juce::Point<int> WindowFollower::offsetFor(juce::Rectangle<int> p, juce::Rectangle<int> f, int e) {
    // With the right edge, a follower at x 520 beside a window ending at 500 gives 20; when that
    // window's right edge moves to 600, placeFor answers 620. Left wins over right, and top over
    // bottom, if both are set.
    const int dx = e & leftEdge ? p.getX() - f.getX() : e & rightEdge ? p.getX() - f.getRight() : 0;
    const int dy = e & topEdge      ? p.getY() - f.getY()
                   : e & bottomEdge ? p.getY() - f.getBottom()
                                    : 0;
    return {dx, dy};
}

juce::Point<int> WindowFollower::placeFor(juce::Rectangle<int> f, int e, juce::Point<int> at) {
    const int x = e & leftEdge ? f.getX() : e & rightEdge ? f.getRight() : 0;
    const int y = e & topEdge ? f.getY() : e & bottomEdge ? f.getBottom() : 0;
    return juce::Point<int>(x, y) + at;
}

void WindowFollower::setEdges(int e) {
    edges = e;
    if (follower != nullptr && followed != nullptr)
        offset = offsetFor(follower->getBounds(), followed->getBounds(), edges);
}

void WindowFollower::componentMovedOrResized(juce::Component &c, bool, bool) {
    if (auto *p = follower.getComponent())
        p->setTopLeftPosition(placeFor(c.getBounds(), edges, offset));
}

void WindowFollower::componentBroughtToFront(juce::Component &) {
    if (auto *p = follower.getComponent())
        p->toFront(false);
}

void WindowFollower::componentVisibilityChanged(juce::Component &c) {
    if (auto *p = follower.getComponent())
        p->setVisible(c.isShowing());
}

void WindowFollower::componentBeingDeleted(juce::Component &c) {
    // The pointer is cleared here, so the destructor and setEdges find no window to work on.
    c.removeComponentListener(this);
    followed = nullptr;
}
