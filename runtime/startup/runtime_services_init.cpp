/*
** runtime/startup/runtime_services_init.cpp
** The scheduler-layer entries that the object system's boot and shut-down
** call. Least forms: the dependency graph and background tasks set
** themselves up here once they exist.
*/
#include "core/objects/obex_services.h"

extern "C" {

void multigraph_init(void) {}
void backgroundtask_terminate(void) {}

} // extern "C"
