/*
** projects/collectives/collective_loadsearch.h
** The collective that a loading patcher came from answers file searches
** first (the file search's hook).
*/
#pragma once

#include "qor/types.h"

extern "C" {

/* 0 when a patcher of a collective is making its boxes and that
   collective holds the name, as given or with a suffix of one of the
   types (then written into name); 1 otherwise. */
qerr event_locatefile_collectiveload(char *name, int16_t *path, uint32_t *type,
                                     const uint32_t *typelist, int16_t count);

} // extern "C"
