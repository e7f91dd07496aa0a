/*
** windows/system/system_interface.cpp
** The menu bar's mode, the counted pointer hiding, the clipboard's change
** count and the interface preferences the platform answers for.
*/
#include "windows/system/system_services.h"

#include "platform/x11/cursor_visibility.h"
#include "platform/system/user_locale.h"
#include "qor/clipboard.h"

namespace {

qlong s_menubar_mode = 0;

} // namespace

extern "C" {

void cocoa_utils_showmenubar(qlong flag) { s_menubar_mode = flag ? 0 : 4; }

void cocoa_utils_hidecursor(void) { qor::platform::cursor_hide(); }

void cocoa_utils_showcursor(void) { qor::platform::cursor_show(); }

qlong cocoa_utils_pasteboardchangenumber(void) { return systemclip_changenumber(); }

qlong cocoa_utils_getscrollbarpreference(void) { return 1; }

qlong cocoa_utils_getfirstweekday(void) {
    return qor::platform::first_weekday(qor::platform::user_time_locale());
}

qlong cocoa_utils_runninglion(void) { return 0; }

void cocoa_utils_editmenustatus(void) {}

} // extern "C"

namespace qor {

qlong system_menubar_mode() { return s_menubar_mode; }

} // namespace qor
