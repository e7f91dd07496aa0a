/*
** boxes/boxes_startup_entries.cpp
** Start-up and shut-down entries of the "pvar" class: empty until the code
** they stand for is built.
*/
#include "runtime/startup/startup_services.h"

extern "C" {

void pvar_initclass(void) {}

} // extern "C"
