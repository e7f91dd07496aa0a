/*
** windows/wind/wind_cursor.cpp
** The pointer under the X server, through the UI library: hiding and
** showing it, and moving it to a place on the screen.
*/
#include "windows/windows_entries.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Only a running UI has a pointer.
static bool ui_running() { return juce::MessageManager::getInstanceWithoutCreating() != nullptr; }

void wind_setcursorvisible(bool visible) {
    if (!ui_running())
        return;
    juce::MouseInputSource pointer = juce::Desktop::getInstance().getMainMouseSource();
    if (visible)
        pointer.revealCursor();
    else
        pointer.hideCursor();
}

void wind_movecursor(int horizontal, int vertical) {
    if (ui_running())
        juce::Desktop::setMousePosition({horizontal, vertical});
}
