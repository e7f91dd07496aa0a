/*
** objects/color_popup_window.cpp
** The least colour pop-up's window.
*/
#include "objects/color_popup_window.h"

namespace {
// Shows a colour selector in a temporary desktop window and turns its raw changes into edits with
// a beginning and an end. showBeside sets the colour, places the window and starts listening to
// presses everywhere. The mouse callbacks keep pressed_, which tells changeListenerCallback
// whether a colour belongs to an open edit or needs a begin and end of its own. hide stops the
// listening and closes an open edit before it reports the hiding.
constexpr int kWidth = 220;
constexpr int kHeight = 260;
constexpr int kGap = 4;
} // namespace

ColorPopupWindow::ColorPopupWindow()
    : selector_(juce::ColourSelector::showColourAtTop | juce::ColourSelector::showSliders |
                juce::ColourSelector::showColourspace | juce::ColourSelector::showAlphaChannel) {
    setName("colorpopup");
    addAndMakeVisible(selector_);
    selector_.addChangeListener(this);
    setSize(kWidth, kHeight);
    setWantsKeyboardFocus(true);
}

ColorPopupWindow::~ColorPopupWindow() {
    // Repeated here because the window may be deleted while shown, without hide; the desktop would
    // keep a dangling listener.
    juce::Desktop::getInstance().removeGlobalMouseListener(this);
    selector_.removeChangeListener(this);
}

void ColorPopupWindow::showBeside(juce::Rectangle<int> area, juce::Colour colour) {
    // Callbacks arriving during this call are dropped, so showing a colour isn't reported as an
    // edit.
    quiet_ = true;
    selector_.setCurrentColour(colour, juce::dontSendNotification);
    quiet_ = false;
    const juce::Rectangle<int> screen =
        juce::Desktop::getInstance().getDisplays().getDisplayForRect(area) != nullptr
            ? juce::Desktop::getInstance().getDisplays().getDisplayForRect(area)->userArea
            : juce::Rectangle<int>(0, 0, 1280, 1024);
    int x = area.getRight() + kGap;
    // With a screen ending at 1920 and an area from 1700 to 1800, x is 1804 and the window would
    // end at 2024, so it goes left, to 1476.
    if (x + kWidth > screen.getRight())
        x = area.getX() - kGap - kWidth;
    // The inner jmax keeps the limits in order when the screen is shorter than the window; the top
    // edge then wins.
    const int y = juce::jlimit(screen.getY(), juce::jmax(screen.getY(), screen.getBottom() - kHeight), area.getY());
    setBounds(x, y, kWidth, kHeight);
    if (!isOnDesktop())
        addToDesktop(juce::ComponentPeer::windowIsTemporary);
    setAlwaysOnTop(true);
    setVisible(true);
    toFront(true);
    // A press anywhere else on the program's windows closes it.
    juce::Desktop::getInstance().addGlobalMouseListener(this);
}

void ColorPopupWindow::hide() {
    if (!isVisible())
        return;
    juce::Desktop::getInstance().removeGlobalMouseListener(this);
    // A press still held, as when Escape comes mid-drag, gets its end here, so each begun edit is
    // closed before onHiding runs.
    if (pressed_) {
        pressed_ = false;
        if (onEditEnded)
            onEditEnded();
    }
    setVisible(false);
    if (onHiding)
        onHiding();
}

bool ColorPopupWindow::keyPressed(const juce::KeyPress &key) {
    if (key == juce::KeyPress::escapeKey || key == juce::KeyPress::returnKey) {
        hide();
        return true;
    }
    return false;
}

void ColorPopupWindow::paint(juce::Graphics &g) { g.fillAll(findColour(juce::ResizableWindow::backgroundColourId)); }

void ColorPopupWindow::resized() { selector_.setBounds(getLocalBounds()); }

void ColorPopupWindow::changeListenerCallback(juce::ChangeBroadcaster *) {
    if (quiet_ || !onColourChanged)
        return;
    // A change that no press of ours brackets (typed into the sliders'
    // boxes) is an edit of its own.
    const bool alone = !pressed_;
    if (alone && onEditBegan)
        onEditBegan();
    onColourChanged(selector_.getCurrentColour());
    if (alone && onEditEnded)
        onEditEnded();
}

void ColorPopupWindow::mouseDown(const juce::MouseEvent &e) {
    if (e.eventComponent == this || isParentOf(e.eventComponent)) {
        // A press on the window itself arrives twice, as its own event and through the global
        // listener; the flag lets only the first begin an edit.
        if (!pressed_) {
            pressed_ = true;
            if (onEditBegan)
                onEditBegan();
        }
        return;
    }
    hide();
}

void ColorPopupWindow::mouseUp(const juce::MouseEvent &e) {
    if (!pressed_ || !(e.eventComponent == this || isParentOf(e.eventComponent)))
        return;
    // Has to run while pressed_ is still true: it calls changeListenerCallback at once, which
    // would otherwise bracket this colour as a separate edit.
    selector_.dispatchPendingMessages(); // the colour of the last move belongs to this edit
    pressed_ = false;
    if (onEditEnded)
        onEditEnded();
}
