/*
** objects/registry/table_hook.h
** The hook through which loading a legacy document hands table contents
** to the table objects.
*/
#pragma once

#include "qor/types.h"

extern "C" {

/* Receives the values (64-bit words) of a table document; the caller
   keeps and frees the handle. The object made, or null. */
void *tabfromhandle(handle values, qlong count);

} // extern "C"
