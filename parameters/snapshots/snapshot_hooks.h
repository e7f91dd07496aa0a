/*
** parameters/snapshots/snapshot_hooks.h
** What snapshots ask of the content database above them (browser/): a
** search for snapshot files, forgetting a deleted file, and the listener
** that tells of changes. A slot left empty answers as a database with no
** entries does: no results, -1, no listener.
*/
#pragma once

#include "qor/types.h"

struct _dictionary;

namespace qor {

struct SnapshotHooks {
    // Runs the query dictionary; 0 with *results a new dictionary (the
    // caller frees it) holding "results", else nonzero. Null: -1, no
    // results.
    qerr (*qordb_search)(struct _dictionary *query, struct _dictionary **results);
    // Forgets the file of that full path. Null: -1.
    qerr (*qordb_removefile)(const char *fullpath);
    // The database's change listener ("update", "free"), or null. Null:
    // there is none.
    object *(*qordb_getlistener)();
};

SnapshotHooks &snapshot_hooks();

} // namespace qor
