/*
** dataview/console/qor_console_window.h
** The console's stand-alone window: the rows of the console in an event
** viewer, at the rectangle the preferences keep. It follows the console
** through the controller, which owns it.
*/
#pragma once

#include "dataview/console/event_viewer_component.h"
#include "dataview/console/qor_window_event_viewer_model.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace qor {

class QorConsoleWindow : public juce::DocumentWindow, private juce::Timer {
public:
    /* onMoved hears the window's rectangle 500 ms after the last move or
       resize; onClosed when the user closes it. */
    QorConsoleWindow(_qorwindow *console, juce::Rectangle<int> bounds,
                     std::function<void(juce::Rectangle<int>)> onMoved,
                     std::function<void()> onClosed);
    ~QorConsoleWindow() override;

    /* New rows were listed, or rows went: the viewer follows. */
    void rowsAdded(bool scrollToEnd);
    void rowsCleared();
    QorWindowEventViewerModel &getModel() { return *model_; }
    EventViewerComponent &getViewer() { return *viewer_; }

    void closeButtonPressed() override;
    void moved() override;
    void resized() override;

    static constexpr int kSaveDelayMs = 500;

private:
    void timerCallback() override;
    std::unique_ptr<QorWindowEventViewerModel> model_;
    EventViewerComponent *viewer_;
    std::function<void(juce::Rectangle<int>)> onMoved_;
    std::function<void()> onClosed_;
};

} // namespace qor
