/*
** files/search/path_cache_record.h
** The layout of the search-path cache: the cache, its folder entries,
** base-name entries and file entries, and the steps its files share.
**
** The cache and its folder entries are objects of "nobox" classes (a
** folder entry is the owner its file watcher tells of changes). File and
** base-name entries are plain records: a large search path holds tens of
** thousands of them, and an object each would make reading a folder
** several times slower than listing it.
*/
#pragma once

#include "files/search/path_cache.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <cstdint>
#include <sys/stat.h>
#include <unordered_map>
#include <vector>

typedef struct _folder_entry t_folder_entry;

namespace qor {

enum : uint32_t {
    CACHEFILE_DUPLICATE = 1, // a file of the same lower-cased name was added after this one
    CACHEFILE_WARNED = 2,    // the duplicate warning has been posted for it
    CACHEFILE_SINGLE = 4,    // added by itself, with no folder entry
};

struct CacheFile {
    uint32_t type = 0;
    symbol *name = nullptr;    // as written
    symbol *fullkey = nullptr; // lower-cased
    symbol *basekey = nullptr; // lower-cased, without the suffix of its type
    int16_t folder = 0;
    int16_t stale = 0;
    uint32_t flags = 0;
    bool alias = false;        // a symbolic link
    bool typed = false;        // the type was read from the file since its last change
    uint64_t moddate = 0;      // seconds since 1904
    uint64_t size = 0;
    int64_t changed = 0;       // status-change time (ns): a change may alter the type
    t_folder_entry *owner = nullptr;
    t_pathcache_fast *cache = nullptr;
};

struct BaseEntry {
    symbol *name = nullptr;
    std::vector<CacheFile *> files; // in the order they were added
};

struct CacheTables {
    std::unordered_map<int16_t, t_folder_entry *> folders;
    std::vector<int16_t> order; // the folders in the order they were read
    std::unordered_map<symbol *, BaseEntry *> bases;
    std::unordered_map<symbol *, CacheFile *> names; // the file answering each name
    std::vector<CacheFile *> singles;                // files added by themselves (owned)
    std::vector<int16_t> changed;                    // folders reported, waiting for the queue
};

/* Lower-cases ASCII letters; other bytes pass unchanged. */
void pathcache_lower(const char *text, char *dest, size_t size);
/* Makes a file entry and enters it in the tables (not in a folder's
   list). `st` gives dates and size when not null. Null for a filtered
   name or when the entry cannot be stored. */
CacheFile *pathcache_fast_addfileinfolder(t_pathcache_fast *cache, t_folder_entry *folder,
                                          const char *name, int16_t path, uint32_t type,
                                          const struct stat *st, bool alias);
/* Takes the file out of every table and list, handing its name to the
   next file of that name, and frees it. */
void pathcache_file_release(t_pathcache_fast *cache, CacheFile *file);
/* Reads the file's state again; false when it is gone. The type is read
   anew only when the file changed since it was last read. */
bool pathcache_file_refresh(CacheFile *file);
/* Lookup with the answering entry handed out. */
qerr pathcache_fast_locate_entry(t_pathcache_fast *cache, char *name, int16_t *path,
                                 uint32_t *type, const uint32_t *typelist, qlong count,
                                 CacheFile **entry);
/* The process-wide cache's record of later same-named files. */
void pathcache_fast_add_duplicate(symbol *name, int16_t path);
void pathcache_fast_post_duplicates(symbol *name);
/* Frees the process-wide duplicates table; tests start over with it. */
void pathcache_duplicates_clear();
/* The folder's signature: the MD5 digest of its files' names, dates and
   sizes (33 bytes). */
void folder_entry_getsignature(t_folder_entry *folder, char *signature);

} // namespace qor

struct _pathcache_fast {
    object ob;
    qor::CacheTables *tables;
    pathcache_folderchanged_fn changed;
    void *changed_data;
    struct qelem *pending; // reports the changed folders from the main-thread queue
    bool global; // the process-wide cache, which records duplicates
};

struct _folder_entry {
    object ob;
    std::vector<qor::CacheFile *> *files; // owned
    uint64_t date;                        // the latest modification date of its files
    int16_t folder;
    object *watcher;
    t_pathcache_fast *cache;
};
