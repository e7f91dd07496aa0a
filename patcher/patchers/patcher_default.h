/*
** patcher/patchers/patcher_default.h
** A new untitled patcher, as the user's "New" makes it.
*/
#pragma once

#include "qor/types.h"

extern "C" {

/* The default template's patcher when there is one; else a new empty
   patcher, named with the next untitled name, unlocked, shown and given
   its load bang. Null when none can be made. */
object *jpatcher_newdefault(void);

} // extern "C"
