/*
** projects/project_services_init.cpp
** The project class that the object system's boot makes, and its release
** at shut-down. Least forms until projects exist.
*/
#include "core/objects/obex_services.h"

extern "C" {

void project_init(void) {}
qerr project_shutdown(void) { return QERR_NONE; }

} // extern "C"
