/*
** dataview/dataview_startup_entries.cpp
** Start-up and shut-down entries of the console: empty until the code they
** stand for is built.
*/
#include "runtime/startup/startup_services.h"

extern "C" {

void qorwindow_shutdown(void) {}

} // extern "C"
