/*
** browser/qordb.h
** The content index as the file layer sees it before the index exists:
** the index form of a path name, and the notices of files and folders,
** which it takes and does nothing with.
*/
#pragma once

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

} // extern "C"
