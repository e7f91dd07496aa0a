/*
** windows/wind/qor_top_level_window_sizing.cpp
** Telling the user's resize of a window from the window's own: the
** toolkit reports a native resize (the window manager's, under the
** user's hand) exactly like one the program made, so the window marks
** its own changes and takes any other that comes while a mouse button
** is held as the user's.
*/
#include "windows/wind/qor_top_level_window.h"

namespace {

bool button_down() {
    return juce::ModifierKeys::getCurrentModifiersRealtime().isAnyMouseButtonDown();
}

} // namespace

void QorTopLevelWindow::setBounds(juce::Rectangle<int> bounds) {
    ++ownBounds_;
    juce::Component::setBounds(bounds);
    --ownBounds_;
}

void QorTopLevelWindow::setBounds(int x, int y, int width, int height) {
    setBounds(juce::Rectangle<int>(x, y, width, height));
}

// Runs first in resized(), before the content lays itself out and asks.
void QorTopLevelWindow::noteResizeOrigin() {
    const bool own = ownBounds_ > 0 || animatingBounds_ ||
                     juce::Desktop::getInstance().getAnimator().isAnimating(this);
    userSizing_ = !own && button_down();
}

bool QorTopLevelWindow::isUserSizing() const { return userSizing_ && button_down(); }
