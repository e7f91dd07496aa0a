/*
** patcherview/patcherview_startup_entries.cpp
** Start-up and shut-down entries of the patcher views' use of the UI
** library: empty until the code they stand for is built.
*/
#include "runtime/startup/startup_services.h"

extern "C" {

void patcherview_uninitjuce(void) {}

} // extern "C"
