/*
** browser/qordb.h
** The content index as the file layer sees it before the index exists:
** the index form of a path name, and the notices of files and folders,
** which it takes and does nothing with.
*/
#pragma once

#include "qor/dictionary.h"
#include "qor/types.h"

extern "C" {

/* The index form of a path name into dest (PATH_CHARS_MAX): the first of
   the plug-in information form (only for names that mention a plug-in
   information volume or folder), the support, home, relative, root and
   absolute forms that applies; else the name unchanged. */
void qordb_pathname_conform(const char *name, char *dest);

qerr qordb_addfile(const char *name);    /* -1 */
qerr qordb_removefile(const char *name); /* -1 */
qerr qordb_addfolder(int16_t path);      /* 0 */
void qordb_removefolder(int16_t path);
void qordb_enablenotifications(qlong enable);
void qordb_transaction_start();
void qordb_transaction_end();
void qordb_update_setready();
void qordb_setdroponquit();
void qordb_user_singleton_add(const char *name);
void qordb_user_singleton_remove(const char *name);
qlong qordb_user_singleton_exists(const char *name); /* 0 */

/* The object database keeps no usage: these are accepted and change
   nothing. An object typed into an object box (the first argument is
   unused; 0); searches answer -1 and leave the answer without "results". */
qerr qordb_object_typed(void *unused, symbol *classname);
qerr qordb_search(dictionary *answer, dictionary *query);
qerr qordb_search_or(dictionary *answer, qlong count, dictionary **queries);
void qordb_tag(symbol *name, symbol *kind, symbol *tag);

} // extern "C"
