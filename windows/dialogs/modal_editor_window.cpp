/*
** windows/dialogs/modal_editor_window.cpp
** ModalEditorWindow: placing the box editor and keeping it by its box.
*/
#include "windows/dialogs/modal_editor_window.h"

#include "graphics/lookandfeel/theme_colour.h"

namespace qor {

// Places a borderless editor window near its anchor and moves it along with the anchor. The window
// owns the content, which ends the window's modal state and keeps the text available until the
// window is destroyed. The anchor is only watched, not owned.
ModalEditorWindow::ModalEditorWindow(juce::Component *a, const juce::String &text,
                                     const juce::String &title, bool returnConfirms)
    : juce::ResizableWindow("", juce::Colours::white, true), juce::ComponentMovementWatcher(a),
      anchor(a) {
    setWantsKeyboardFocus(false);
    content = new ModalEditorComponent(this, text, title, returnConfirms);
    // The content needs its size first, because setContentOwned with true fits the window to it.
    content->setSize(width, height);
    setContentOwned(content, true);
    setResizable(true, true);
    juce::Point<int> at = anchor->getScreenPosition();
    const juce::Displays::Display *display =
        juce::Desktop::getInstance().getDisplays().getDisplayForPoint(at);
    // With no display found, a 65536-pixel square stands in for the work area.
    const juce::Rectangle<int> work =
        display ? display->userArea : juce::Rectangle<int>(0, 0, 1 << 16, 1 << 16);
    setBounds(juce::Rectangle<int>(width, height).withPosition(placement(at, work)));
}

ModalEditorWindow::~ModalEditorWindow() = default;

juce::Point<int> ModalEditorWindow::placement(juce::Point<int> a, juce::Rectangle<int> work) {
    // An anchor at x = 1700 with a work area ending at 1920 gives 1725; 1725 + 418 passes the
    // edge, so x becomes 1502.
    int x = a.x + offset, y = a.y + offset;
    if (x + width > work.getRight())
        x = work.getRight() - width;
    if (y + height > work.getBottom())
        y = work.getBottom() - height;
    return {x, y};
}

void ModalEditorWindow::getEditorText(juce::String &out) const { content->getText(out); }

void ModalEditorWindow::paint(juce::Graphics &g) {
    g.fillAll(theme_colour("projectwindow_background"));
}

void ModalEditorWindow::componentMovedOrResized(bool wasMoved, bool) {
    // A change of size alone leaves the window where it is.
    if (!wasMoved || !anchor)
        return;
    setTopLeftPosition(anchor->getScreenPosition() + juce::Point<int>(offset, offset));
    // Raises the window without taking the keyboard focus.
    toFront(false);
}

} // namespace qor
