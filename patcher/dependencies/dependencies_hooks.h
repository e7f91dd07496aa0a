/*
** patcher/dependencies/dependencies_hooks.h
** What a patcher's dependencies ask of the projects layer above: the
** dependency list of every file a patcher really uses, and the
** collective file it can be built into. That layer fills the table when
** the library is loaded; an empty slot does what its comment says.
*/
#pragma once

#include "qor/types.h"

#include <cstdint>

namespace qor {

struct DependenciesHooks {
    // A new dependency list of the patcher, filled. Null, or answering
    // null: the patcher has none, so "dumpall" and "build" do nothing.
    object *(*list_new)(object *patcher);
    // Rebuilds a list. Null: lists never go stale.
    void (*list_refresh)(object *list);
    // The number of entries, and the entry at an index, an object with
    // the attributes "name", "type", "flags", "sources", "diskfilemodtime"
    // and "diskfilesize". Null: lists are empty.
    qlong (*list_getsize)(object *list);
    object *(*list_getindex)(object *list, qlong index);
    // Writes the patcher and its dependencies into a collective writer.
    // Null: nothing is written.
    qerr (*list_buildcollective)(object *list, object *writer, qlong flags);
    // Begins a collective file at the name and folder; finishes and frees
    // it. Null: no collective can be written.
    object *(*collective_beginwrite)(const char *name, int16_t path);
    void (*collective_endwrite)(object *writer);
};

DependenciesHooks &dependencies_hooks();

} // namespace qor
