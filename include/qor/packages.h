/*
** qor/packages.h
** Packages: the folders of a name in every enabled package, the files of
** a suffix in them, and the folder of a package by name. Main thread
** only. Nothing answers in safe mode.
*/
#ifndef QOR_PACKAGES_H
#define QOR_PACKAGES_H

#include "qor/dictionary.h"
#include "qor/linklist.h"
#include "qor/types.h"

QOR_BEGIN_DECLS

/* A new list of plain path ids (cast to pointers; the caller frees the
   list): every folder of the name directly inside an enabled package, in
   package-name order, each once. "." names the package folders
   themselves. A positive flags puts the installation's own folder of the
   name first (the support folder for "."); a negative flags puts that
   path id first. Empty in safe mode or before the table is built; null
   for a null or empty name. */
QOR_API linklist *packages_createsubpathlist(const char *name, qlong flags);

/* The files whose suffix (from the last '.') is exactly `suffix` in the
   folders of packages_createsubpathlist(name, flags), by base name, the
   first of a base name kept (a later one warned). *contents (when given)
   maps base name to an opaque 24-byte entry (file name symbol, base name
   symbol, 16-bit folder id), ordered by the file name's first letter
   ignoring case; *paths (when given) receives the folder list. The caller
   frees both. Answers 0. */
QOR_API qerr packages_getsubpathcontents(const char *name, const char *suffix, qlong flags,
                                         linklist **paths, dictionary **contents);

/* The folder of the package of that name, or 0. */
QOR_API int16_t packages_getpackagepath(const char *name);

QOR_END_DECLS

#endif
