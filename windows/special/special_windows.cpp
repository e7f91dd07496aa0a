/*
** windows/special/special_windows.cpp
** The special windows' entries.
*/
#include "windows/special/special_windows.h"

#include "runtime/application/application_hooks.h"
#include "windows/special/jpatcherholder.h"
#include "windows/special/livewind.h"
#include "windows/special/sysabout.h"

namespace qor {

void special_windows_initclass() {
    livewind_initclass();
    jpatcherholder_initclass();
}

// Lets the application code open the about window through its hook table without depending on this
// folder; it must run before about_show is first used.
void special_windows_install_hooks() {
    application_hooks().about_show = [] { sysabout_show(); };
}

} // namespace qor
