/*
** qor/preferences.h
** The preferences folder, where every per-user settings file lives.
*/
#ifndef QOR_PREFERENCES_H
#define QOR_PREFERENCES_H

#include "qor/types.h"

QOR_BEGIN_DECLS

/* The path id of the preferences folder into *path: the folder "Settings"
   in the application's folder in the maker's folder in Application
   Support, for a null or empty name; for another name, the folder of that
   name in Application Support. With `create` set, missing folders are
   made. 0, or the error of the look-up or creation that failed. */
QOR_API qerr preferences_path(const char *name, qlong create, int16_t *path);

QOR_END_DECLS

#endif
