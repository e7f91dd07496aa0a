/*
** windows/auxiliary/rounded_resizable_window.cpp
*/
#include "windows/auxiliary/rounded_resizable_window.h"

// Fills the window's rounded background, adds the usual border unless full screen, and moves the
// corner resizer inwards.
void RoundedResizableWindow::paint(juce::Graphics &g) {
    g.setColour(getBackgroundColor());
    g.fillRoundedRectangle(getLocalBounds().toFloat(), cornerRadius);
    if (!isFullScreen())
        getLookAndFeel().drawResizableWindowBorder(g, getWidth(), getHeight(),
                                                   getBorderThickness(), *this);
}

void RoundedResizableWindow::resized() {
    // The base layout runs first, or it would override the corner's new place: at 400 by 300 the
    // corner lands at 376, 276.
    juce::ResizableWindow::resized();
    for (auto *child : getChildren())
        if (auto *corner = dynamic_cast<juce::ResizableCornerComponent *>(child))
            corner->setBounds(getWidth() - 24, getHeight() - 24, 18, 18);
}
