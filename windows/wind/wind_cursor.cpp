/*
** windows/wind/wind_cursor.cpp
** The pointer: hiding and showing it, counted (one show for every hide),
** and moving it to a place on the screen.
*/
#include "windows/windows_entries.h"

#include "windows/system/system_services.h"

#include "qor/jgraphics.h"

void wind_setcursorvisible(bool visible) {
    if (visible)
        cocoa_utils_showcursor();
    else
        cocoa_utils_hidecursor();
}

void wind_movecursor(int horizontal, int vertical) { jmouse_setposition_global(horizontal, vertical); }
