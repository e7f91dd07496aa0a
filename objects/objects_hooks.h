/*
** objects/objects_hooks.h
** What the built-in object classes reach of the content index and the
** collections, which the file browser above provides. Null: no index and
** no collections yet, so a search finds no rows and there are no names.
*/
#pragma once

#include "qor/dictionary.h"
#include "qor/types.h"

namespace qor {

struct ObjectsHooks {
    /* Runs a query text of the search language over the content index and
       puts what it finds into `result` ("sqlresult": an array of one
       dictionary a row). Null: nothing is found. */
    void (*search_dosearch)(const char *query, dictionary *result);
    /* The collection names (flags 1: the user's, 4: the packages'
       "collections" folders) as a new block of `*count` symbols the caller
       frees with sysmem_freeptr. Null: no names. */
    void (*collection_getallnames)(qlong flags, qlong *count, symbol ***names);
};

ObjectsHooks &objects_hooks();

} // namespace qor
