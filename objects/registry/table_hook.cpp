/*
** objects/registry/table_hook.cpp
** The table hook of legacy loading. No table object takes its values yet,
** so a table document makes nothing.
*/
#include "objects/registry/table_hook.h"

extern "C" {

void *tabfromhandle(handle, qlong) { return nullptr; }

} // extern "C"
