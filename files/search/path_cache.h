/*
** files/search/path_cache.h
** The search-path cache: every file of the search-path folders by its
** lower-cased name and by its name without the suffix of its type, so a
** file named without a folder is found without walking the folders. The
** process-wide cache mirrors the search list; collectives and projects
** make caches of their own with the same calls.
*/
#pragma once

#include "qor/linklist.h"
#include "qor/types.h"

typedef struct _pathcache_fast t_pathcache_fast;
typedef void (*pathcache_folderchanged_fn)(void *data, int16_t path);

extern "C" {

/* Registers the cache's classes in "nobox"; later calls do nothing. */
void pathcache_fast_init();
/* A cache whose tables start with `slots` slots (101 for 0 or less);
   null when memory runs out. */
t_pathcache_fast *pathcache_fast_new(qlong slots);
/* Frees the cache with its folders, their watchers and their files. */
void pathcache_fast_free(t_pathcache_fast *cache);
/* Called on the main thread when a cached folder changed on disk. */
void pathcache_fast_setfolderchangedcallback(t_pathcache_fast *cache,
                                             pathcache_folderchanged_fn fn, void *data);

/* Reads the folder's entries into the cache and watches it; a folder read
   before is read anew. 0, or -1 for a filtered name ('.' first, or
   "node_modules") and a folder that cannot be opened. */
qerr pathcache_fast_addfolder(t_pathcache_fast *cache, int16_t path);
/* Enters one file that belongs to no cached folder. 0 or -1. */
qerr pathcache_fast_addfile(t_pathcache_fast *cache, const char *name, int16_t path,
                            uint32_t type);
/* The folder and its files leave the cache; its watcher stops. */
void pathcache_fast_removefolder(t_pathcache_fast *cache, int16_t path);
/* Removes the file answering the lower-cased name when it lies in the
   folder (or is a link to a file there); otherwise only forgets that the
   name has duplicates. 0, or -1 when no file answers the name. */
qerr pathcache_fast_removefileinfolder(t_pathcache_fast *cache, const char *name, int16_t path);
/* 1 when the folder is cached. */
qlong pathcache_fast_containsfolder(t_pathcache_fast *cache, int16_t path);
/* Finds the name (PATH_CHARS_MAX bytes, rewritten with the file's own
   spelling) as a full name, or, with a type list and no listed suffix, by
   base name in type-list order. 0 with the folder and type, else -1. */
qerr pathcache_fast_locatefile(t_pathcache_fast *cache, char *name, int16_t *path, uint32_t *type,
                               const uint32_t *typelist, qlong count);
/* A new list of the cached folders' ids (as pointer-sized integers); the
   list does not own its items. */
linklist *pathcache_fast_getpaths(t_pathcache_fast *cache);
/* Posts the folders with their signatures and their files. */
void pathcache_fast_dump(t_pathcache_fast *cache);

/* The process-wide cache: made from the search list at start-up, and its
   "dumppathcache" message. */
void path_buildcache();
t_pathcache_fast *path_getcache();
void path_dumppathcache();

} // extern "C"
