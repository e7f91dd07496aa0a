/*
** dataview/console_purge.cpp
** The console's purge operation, called when an object flagged for it is
** freed. The console keeps no per-object state that would need purging, so
** it does nothing.
*/
#include "core/objects/obex_services.h"

extern "C" {

void object_consolepurge(void) {}

} // extern "C"
