/*
** patcher/patchers/patcher_boxlist.h
** Whether a patcher's box list changed: for those who keep a copy of it
** between walks instead of reading the list each time.
*/
#pragma once

#include "qor/types.h"

extern "C" {

/* A count that moves whenever the box list changes (a box linked,
   unlinked or moved in the order): a copy of the list taken at one count
   is still the list while the count stands. -1 without a patcher. */
qlong jpatcher_boxlist_edits(object *p);

} // extern "C"
