/*
** windows/auxiliary/popup_holder_window.cpp
** The pop-up holder's desktop window.
*/
#include "windows/auxiliary/popup_holder_window.h"

// Puts a borrowed component in a transparent, temporary desktop window and draws a rounded border
// over it. showAt sizes the window, and resized then stretches the content to fill it.
PopupHolderWindow::PopupHolderWindow(juce::Component *c, juce::Colour b, float t, float r)
    : content(c), border(b), thickness(t), corner(r) {
    setOpaque(false);
    if (c)
        addAndMakeVisible(c);
}

// The canvas stays its view's: it is only taken out of this window.
PopupHolderWindow::~PopupHolderWindow() {
    // The content may be gone or moved to another parent by now, so it is removed only while it is
    // still this window's child.
    if (content != nullptr && content->getParentComponent() == this)
        removeChildComponent(content.getComponent());
}

void PopupHolderWindow::showAt(juce::Rectangle<int> screenBounds) {
    setBounds(screenBounds);
    if (!isOnDesktop()) {
        setAlwaysOnTop(true);
        addToDesktop(juce::ComponentPeer::windowIsTemporary);
    }
    setVisible(true);
}

void PopupHolderWindow::resized() {
    if (content != nullptr)
        content->setBounds(getLocalBounds());
}

void PopupHolderWindow::paintOverChildren(juce::Graphics &g) {
    if (thickness <= 0 || border.getAlpha() == 0)
        return;
    g.setColour(border);
    // The stroke is centred on its path, so half the thickness is taken off: a border of 4 is
    // inset by 2 and covers 0 to 4.
    g.drawRoundedRectangle(getLocalBounds().toFloat().reduced(thickness / 2), corner, thickness);
}
