/*
** files/search/locate_hooks.h
** What locating files asks of the folders above it: the collectives and
** the current project that answer searches before the search path
** (projects), and the folder of the patcher being loaded (patcher). Each
** folder fills its slots when the library loads; a slot left empty means
** that service is absent, and the search goes on without it.
*/
#pragma once

#include "qor/types.h"

namespace qor {

struct LocateHooks {
    // The collective whose load caused the work in progress answers
    // first: 0 when it holds the name. Null: no collective is loading.
    qerr (*collective_load_locate)(char *name, int16_t *path, uint32_t *type,
                                   const uint32_t *typelist, int16_t count);
    // The current project's search (it alone answers while current): 0
    // or -1. Null: no project ever answers.
    qerr (*project_locatefile)(void *project, char *name, int16_t *path, uint32_t *type,
                               const uint32_t *typelist, int16_t count, qlong flags);
    // The open collectives: 0 when one holds the name, *provisional set
    // when that answer is to be used only if nothing else is found.
    // Null: no collective is open.
    qerr (*collective_filesearch)(char *name, int16_t *path, uint32_t *type,
                                  const uint32_t *typelist, int16_t count, qlong *provisional);
    // Whether files are looked up only in collectives and the support
    // list. Null: never.
    qlong (*collective_exclusive)();
    // The temporary folder of the open collective named by the "vol" of a
    // collective-loading context's object; 0 when none. Null: none.
    int16_t (*collective_temppath)(void *object);
    // The current project's extra search folders: a count and new memory
    // (sysmem_newptr) the caller frees. Null: none.
    void (*project_searchpath)(void *project, qlong *count, int16_t **paths);
    // The folder of a top-level patcher's file; 0 when it has none. Null:
    // no patcher has a folder.
    int16_t (*patcher_folder)(object *patcher);
};

LocateHooks &locate_hooks();

} // namespace qor
