/*
** dataview/console/qor_console_window.cpp
** The console's stand-alone window.
*/
#include "dataview/console/qor_console_window.h"

#include "dataview/console/qorwindow.h"
#include "qor/preferences.h"

namespace qor {

// Shows the console's rows in a native-titled window: the model filters and measures them, the
// viewer displays them, and rowsAdded and rowsCleared update the model before refreshing the
// viewer. Moves and resizes restart one timer, so a burst of them reports only its final
// rectangle.
QorConsoleWindow::QorConsoleWindow(_qorwindow *console, juce::Rectangle<int> bounds,
                                   std::function<void(juce::Rectangle<int>)> onMoved,
                                   std::function<void()> onClosed)
    : juce::DocumentWindow("Qor Console", juce::Colours::white, juce::DocumentWindow::allButtons),
      model_(std::make_unique<QorWindowEventViewerModel>(console, nullptr)),
      onMoved_(std::move(onMoved)), onClosed_(std::move(onClosed)) {
    setUsingNativeTitleBar(true);
    setResizable(true, false);
    setResizeLimits(100, 100, 10000, 10000);
    viewer_ = new EventViewerComponent(*model_);
    setContentOwned(viewer_, false);
    setBounds(bounds);
}

QorConsoleWindow::~QorConsoleWindow() {
    stopTimer();
    // The window owns the viewer, which was given model_ by reference. Members die before the base
    // class, so the viewer is deleted here, ahead of the model.
    clearContentComponent();
}

void QorConsoleWindow::rowsAdded(bool scrollToEnd) {
    model_->addNewRows();
    viewer_->refresh();
    if (scrollToEnd)
        viewer_->scrollToEnd(true);
}

void QorConsoleWindow::rowsCleared() {
    viewer_->getListBox().deselectAllRows();
    model_->forgetMeasurements();
    viewer_->refresh();
}

void QorConsoleWindow::closeButtonPressed() {
    setVisible(false);
    if (onClosed_)
        onClosed_();
}

void QorConsoleWindow::moved() {
    juce::DocumentWindow::moved();
    startTimer(kSaveDelayMs);
}

void QorConsoleWindow::resized() {
    juce::DocumentWindow::resized();
    startTimer(kSaveDelayMs);
}

void QorConsoleWindow::timerCallback() {
    // A JUCE timer repeats until stopped; stopping it gives one report per burst.
    stopTimer();
    if (onMoved_)
        onMoved_(getBounds());
}

} // namespace qor
