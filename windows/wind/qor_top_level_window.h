/*
** windows/wind/qor_top_level_window.h
** The native window of a window object, in its least form: a plain
** resizable window that shows a component it does not own (the canvas
** or frame of the view the window holds) and asks its window object to
** close when the user closes it.
*/
#pragma once

#include "qor/types.h"

#include <juce_gui_basics/juce_gui_basics.h>

class QorTopLevelWindow : public juce::ResizableWindow {
public:
    // The window stands where the content stood, sized to it.
    QorTopLevelWindow(object *windowobject, juce::Component *content, const juce::String &title);
    ~QorTopLevelWindow() override;

    object *getWindowObject() const { return window_; }
    void userTriedToCloseWindow() override;

private:
    object *window_;
};
