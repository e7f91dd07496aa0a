/*
** browser/index/qordb.h
** The content index as the rest of the program reaches it: the index form
** of a path name, the notices of files and folders, queries and searches.
** Without an open index every call answers as a system without one does:
** queries -1, notices taken and dropped.
*/
#pragma once

#include "qor/db.h"
#include "qor/dictionary.h"
#include "qor/types.h"

#include "browser/db/sqlite_internal.h"
#include "windows/menus/jmenu_record.h"

#include "qor/hashtab.h"

extern "C" {

/* The index form of a path name into dest (PATH_CHARS_MAX): the first of
   the plug-in information form (only for names that mention a plug-in
   information volume or folder), the support, home, relative, root and
   absolute forms that applies; else the name unchanged. */
void qordb_pathname_conform(const char *name, char *dest);

/* Start-up: the index in the cache folder opened or made. */
void qordb_new();
void qordb_config();
/* At quit: the scan waited for, the index closed (and deleted when asked). */
void qordb_free();

qerr qordb_addfile(const char *name);    /* 0, -1 without an index or file */
qerr qordb_removefile(const char *name); /* 0, -1 without an index */
qerr qordb_addfolder(int16_t path);      /* 0 */
qerr qordb_addfolder_kind_package(int16_t path, symbol *kind, symbol *package);
void qordb_removefolder(int16_t path);
void qordb_enablenotifications(qlong enable);
void qordb_transaction_start();
void qordb_transaction_end();
void qordb_update_setready();
void qordb_setdroponquit();
void qordb_user_singleton_add(const char *name);
void qordb_user_singleton_remove(const char *name);
qlong qordb_user_singleton_exists(const char *name);
void qordb_user_singleton_drop();
void qordb_user_singleton_purge();
qerr qordb_reset();

/* Percent of the queued folders read; -1 when idle or without an index. */
long qordb_getprogress();
/* Notified "update" after each committed batch; null without an index. */
object *qordb_getlistener();
/* The index file's full name; the empty symbol without an index. */
symbol *qordb_getpath();
/* The documentation repository's folder: none is known. */
symbol *qordb_q52repos();

/* Doubles each single quote: 0 with *out the text itself when it has
   none, else 1 with *out a new text the caller frees (sysmem_freeptr). */
qlong qordb_escape_singlequotes(const char *text, char **out);

/* Typed class names: kept nowhere. 0. */
qerr qordb_object_typed(void *unused, symbol *classname);
qerr qordb_search_or(dictionary *answer, qlong count, dictionary **queries);

/* The index's files of a folder as the command's items in the menu, in
   the order of their names: only those of the type-list flags' types when
   given (an empty list admits none), none a filter answers nonzero for;
   flags and the item table as jmenu_enumerate_path's. Nothing without an
   index. */
void qordb_enumerate_path(t_jmenu *menu, t_jcommand *command, int16_t path, qlong flags,
                          qlong (*filter)(uint32_t, const char *, int16_t), qlong typeflags,
                          hashtab *items);

} // extern "C"

namespace qor::index {

// The subsystem's own statements, values bound: 0 or the engine's code;
// -1 without an index.
qerr query_bound(object **result, const char *sql, const db::BoundValues &values);

} // namespace qor::index
