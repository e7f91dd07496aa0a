/*
** windows/dialogs/color_panel_window.cpp
** ColorPanelWindow: a floating window holding the colour selector.
*/
#include "windows/dialogs/color_panel_window.h"

namespace qor {

namespace {
constexpr int kSelectorFlags = juce::ColourSelector::showColourAtTop |
                               juce::ColourSelector::showSliders |
                               juce::ColourSelector::showColourspace;
} // namespace

ColorPanelWindow::ColorPanelWindow()
    : juce::DocumentWindow("Colors", juce::Colours::lightgrey, juce::DocumentWindow::closeButton,
                           true) {
    setUsingNativeTitleBar(true);
    setAlwaysOnTop(true);
    makeSelector(false);
    centreWithSize(300, 400);
}

// The base class deletes the selector after this body, so the listener is detached while both
// still exist.
ColorPanelWindow::~ColorPanelWindow() {
    if (colourSelector)
        colourSelector->removeChangeListener(this);
}

// A selector takes its flags at construction, so turning alpha on or off means a new one. It
// starts with the colour of the one it replaces, or white the first time.
void ColorPanelWindow::makeSelector(bool alpha) {
    const juce::Colour keep =
        colourSelector ? colourSelector->getCurrentColour() : juce::Colours::white;
    if (colourSelector)
        colourSelector->removeChangeListener(this);
    colourSelector = new juce::ColourSelector(kSelectorFlags |
                                              (alpha ? juce::ColourSelector::showAlphaChannel : 0));
    colourSelector->setSize(300, 400);
    colourSelector->setCurrentColour(keep, juce::dontSendNotification);
    colourSelector->addChangeListener(this);
    // The window takes ownership and deletes the previous selector, whose colour and listener were
    // dealt with above. It also fits itself to the content, which therefore needs its size first.
    setContentOwned(colourSelector, true);
    showsAlpha = alpha;
}

void ColorPanelWindow::setShowsAlpha(bool alpha) {
    if (alpha != showsAlpha)
        makeSelector(alpha);
}

void ColorPanelWindow::setColour(juce::Colour colour) {
    // Without a notification, a colour set by code does not come back through the change callback.
    colourSelector->setCurrentColour(colour, juce::dontSendNotification);
}

void ColorPanelWindow::closeButtonPressed() {
    if (onClosing)
        onClosing();
    // Hidden, not deleted: the selector and its colour are still there at the next show.
    setVisible(false);
}

void ColorPanelWindow::changeListenerCallback(juce::ChangeBroadcaster *) {
    if (onColourChanged)
        onColourChanged(colourSelector->getCurrentColour());
}

} // namespace qor
