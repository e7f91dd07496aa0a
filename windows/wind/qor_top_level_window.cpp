/*
** windows/wind/qor_top_level_window.cpp
** The least native window: its content is placed, not owned, and a
** close from the desktop becomes the window object's "close".
*/
#include "windows/wind/qor_top_level_window.h"

#include "qor/message.h"
#include "qor/symbol.h"

QorTopLevelWindow::QorTopLevelWindow(object *windowobject, juce::Component *content,
                                     const juce::String &title)
    : juce::ResizableWindow(title, true), window_(windowobject) {
    setUsingNativeTitleBar(true);
    setResizable(true, false);
    if (!content)
        return;
    const juce::Point<int> place = content->getPosition();
    setContentNonOwned(content, true);
    setTopLeftPosition(place);
}

QorTopLevelWindow::~QorTopLevelWindow() { clearContentComponent(); }

void QorTopLevelWindow::userTriedToCloseWindow() {
    if (window_)
        object_method(window_, gensym("close"));
}
