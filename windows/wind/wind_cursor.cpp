/*
** windows/wind/wind_cursor.cpp
** The pointer: hiding and showing it, counted (one show for every hide),
** and moving it to a place on the screen through the UI library.
*/
#include "windows/windows_entries.h"

#include "windows/system/system_services.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Only a running UI moves the pointer.
static bool ui_running() { return juce::MessageManager::getInstanceWithoutCreating() != nullptr; }

void wind_setcursorvisible(bool visible) {
    if (visible)
        cocoa_utils_showcursor();
    else
        cocoa_utils_hidecursor();
}

void wind_movecursor(int horizontal, int vertical) {
    if (ui_running())
        juce::Desktop::setMousePosition({horizontal, vertical});
}
