/*
** windows/window_startup_entries.cpp
** Start-up and shut-down entries of menus, temporary windows, process
** activation and the start-up report: empty until the code they stand for
** is built.
*/
#include "runtime/startup/startup_services.h"

extern "C" {

void sysmenu_init(void) {}
void jmenu_startup(void) {}
void jwind_close_temporaries(void) {}
void jwind_notifyprocessactive(qlong) {}
void sysabout_post(const char *format, ...) { (void)format; }

} // extern "C"
