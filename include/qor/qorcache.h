/*
** qor/qorcache.h
** The cache folder "Cache" in the preferences folder and its index
** "cacheinfo.json", which says from which source file each cache file was
** made, so that stale cache files can be told.
*/
#ifndef QOR_QORCACHE_H
#define QOR_QORCACHE_H

#include "qor/types.h"

QOR_BEGIN_DECLS

/* The path id of the "Cache" folder, made when missing; 0 when there is no
   preferences folder. */
QOR_API int16_t qorcache_getpath(void);

/* 1 when the index knows the cache file and, with a nonzero path, the
   source file still has the recorded full name and modification date;
   else 0. */
QOR_API qlong qorcache_checkfile(const char *cachename, int16_t path, const char *sourcename);

/* Records that the cache file was used now and, with a nonzero path and a
   source name, which source it stands for. Any thread may call it; the
   index file is written later on the main thread. */
QOR_API void qorcache_usefile(const char *cachename, int16_t path, const char *sourcename);

QOR_END_DECLS

#endif
