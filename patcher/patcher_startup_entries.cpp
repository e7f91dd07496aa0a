/*
** patcher/patcher_startup_entries.cpp
** Start-up and shut-down entries of object prototypes: empty until the
** code they stand for is built.
*/
#include "runtime/startup/startup_services.h"

extern "C" {

void prototype_init5(void) {}

} // extern "C"
