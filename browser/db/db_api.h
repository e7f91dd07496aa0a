/*
** browser/db/db_api.h
** The database interface's entries that are not exported: the open with
** flags, and the method cache's state for the tests.
*/
#pragma once

#include "qor/db.h"

/* Flag bit 0 of db_open_ext: open the file read-only. */
#define DB_OPEN_FLAGS_READONLY 1

extern "C" {

/* As db_open, with flags. */
qerr db_open_ext(symbol *dbname, const char *fullpath, object **db, qlong flags);

} // extern "C"

namespace qor::db {

// 1 once db_init found every method of the database classes.
bool methods_ready();

} // namespace qor::db
