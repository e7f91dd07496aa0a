/*
** windows/auxiliary/auxiliary_windows.cpp
** The auxiliary windows' entries.
*/
#include "windows/auxiliary/auxiliary_windows.h"

#include "runtime/application/application_hooks.h"
#include "windows/auxiliary/jpatcherholder.h"
#include "windows/auxiliary/livewind.h"
#include "windows/auxiliary/sysabout.h"

namespace qor {

// Registers two window classes and, through a separate entry, points the application's about hook
// at the About window, so holders of the hook table can show it.
void auxiliary_windows_initclass() {
    livewind_initclass();
    jpatcherholder_initclass();
}

void auxiliary_windows_install_hooks() {
    application_hooks().about_show = [] { sysabout_show(); };
}

} // namespace qor
