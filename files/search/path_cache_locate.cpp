/*
** files/search/path_cache_locate.cpp
** Finding a file in the search-path cache: by its full name, or by its
** name without suffix in the order of a type list. Only the answer (and
** each candidate of a base name) is looked at on disk; a file found gone
** is dropped there and then. The first lookup of a name that several
** folders hold warns once which one is used.
*/
#include "core/utilities/c_edge.h"
#include "files/search/path_cache_record.h"
#include "qor/fileformat.h"
#include "qor/path.h"
#include "qor/locatefile.h"
#include "qor/post.h"

#include <climits>
#include <cstring>

using namespace qor;

namespace {

// The position of the type in the list, or -1 when it is not listed.
int list_position(uint32_t type, const uint32_t *typelist, qlong count) {
    for (qlong i = 0; i < count; ++i)
        if (typelist[i] == type)
            return int(i);
    return -1;
}

// The file answering the full name; a vanished answer hands the name to
// the next file so spelled, which is tried in turn.
CacheFile *find_direct(t_pathcache_fast *cache, symbol *fullkey) {
    CacheTables &t = *cache->tables;
    for (;;) {
        auto found = t.names.find(fullkey);
        if (found == t.names.end())
            return nullptr;
        CacheFile *file = found->second;
        if (pathcache_file_refresh(file)) {
            file->stale = 0;
            return file;
        }
        pathcache_file_release(cache, file);
    }
}

// Among the files of a base name: the one named exactly so, else the one
// whose type comes first in the list (the earlier added on a tie).
CacheFile *find_by_base(t_pathcache_fast *cache, symbol *basekey, const uint32_t *typelist,
                        qlong count) {
    CacheTables &t = *cache->tables;
    auto found = t.bases.find(basekey);
    if (found == t.bases.end())
        return nullptr;
    const std::vector<CacheFile *> files = found->second->files;
    CacheFile *chosen = nullptr;
    int chosen_position = INT_MAX;
    bool stale = false;
    for (CacheFile *file : files) {
        if (!pathcache_file_refresh(file)) {
            file->stale = 1;
            stale = true;
            continue;
        }
        file->stale = 0;
        int position = 0;
        if (count > 0 && (position = list_position(file->type, typelist, count)) < 0)
            continue;
        if (file->fullkey == basekey) {
            chosen = file;
            break;
        }
        if (!chosen || position < chosen_position) {
            chosen = file;
            chosen_position = position;
        }
    }
    if (stale)
        for (CacheFile *file : files)
            if (file->stale && file->owner)
                pathcache_file_release(cache, file);
    return chosen;
}

void warn_duplicate(t_pathcache_fast *cache, CacheFile *file) {
    char full[PATH_CHARS_MAX];
    if (path_topathname(file->folder, file->name->name, full) != 0)
        std::strcpy(full, file->name->name);
    warn("you have multiple files in your search path with the name %s", file->name->name);
    warn("  using this file: %s", full);
    file->flags |= CACHEFILE_WARNED;
    if (cache->global)
        pathcache_fast_post_duplicates(file->name);
}

} // namespace

namespace qor {

qerr pathcache_fast_locate_entry(t_pathcache_fast *cache, char *name, int16_t *path,
                                 uint32_t *type, const uint32_t *typelist, qlong count,
                                 CacheFile **entry) {
    if (entry)
        *entry = nullptr;
    if (!cache || !cache->tables || !name || !name[0] || std::strlen(name) >= PATH_FILENAME_MAX ||
        (count > 0 && !typelist))
        return QERR_GENERIC;
    return edge(QERR_GENERIC, [&]() -> qerr {
        char full[PATH_FILENAME_MAX];
        pathcache_lower(name, full, sizeof full);
        symbol *fullkey = gensym(full);
        CacheFile *file = nullptr;
        bool direct = count <= 0;
        symbol *basekey = fullkey;
        if (!direct) {
            char base[PATH_FILENAME_MAX];
            std::strcpy(base, full);
            fileformat_stripsuffix(base, typelist, int16_t(count));
            direct = std::strcmp(base, full) != 0;
            basekey = gensym(base);
        }
        file = direct ? find_direct(cache, fullkey) : find_by_base(cache, basekey, typelist, count);
        if (!file)
            return QERR_GENERIC;
        if ((file->flags & CACHEFILE_DUPLICATE) && !(file->flags & CACHEFILE_WARNED))
            warn_duplicate(cache, file);
        std::strcpy(name, file->name->name);
        int16_t folder = file->folder;
        if (file->alias) {
            char target[PATH_CHARS_MAX];
            std::strcpy(target, name);
            if (path_resolvefile(target, file->folder, &folder) == 0 && std::strlen(target) < PATH_FILENAME_MAX)
                std::strcpy(name, target);
            else
                folder = file->folder;
        }
        if (path)
            *path = folder;
        if (type)
            *type = file->type;
        if (entry)
            *entry = file;
        return QERR_NONE;
    });
}

} // namespace qor

extern "C" qerr pathcache_fast_locatefile(t_pathcache_fast *cache, char *name, int16_t *path,
                                          uint32_t *type, const uint32_t *typelist, qlong count) {
    return pathcache_fast_locate_entry(cache, name, path, type, typelist, count, nullptr);
}
