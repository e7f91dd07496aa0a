/*
** files/search/path_cache_global.cpp
** The process-wide search-path cache: made from the search list at
** start-up, kept in step by the lists, and the record of same-named files
** it uses to say where the other copies of a name lie.
*/
#include "core/utilities/c_edge.h"
#include "files/files_entries.h"
#include "files/search/path_cache_record.h"
#include "files/search/search_internal.h"
#include "qor/path.h"
#include "qor/post.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

using namespace qor;

namespace {

constexpr qlong kProcessSlots = 997;

t_pathcache_fast *g_cache = nullptr;

// Later files' names as written, and the folders holding them.
std::unordered_map<symbol *, std::vector<int16_t>> *g_duplicates = nullptr;

} // namespace

namespace qor {

void pathcache_fast_add_duplicate(symbol *name, int16_t path) {
    edge([&] {
        if (!g_duplicates)
            g_duplicates = new std::unordered_map<symbol *, std::vector<int16_t>>;
        std::vector<int16_t> &folders = (*g_duplicates)[name];
        if (std::find(folders.begin(), folders.end(), path) == folders.end())
            folders.push_back(path);
    });
}

void pathcache_fast_post_duplicates(symbol *name) {
    if (!g_duplicates)
        return;
    auto found = g_duplicates->find(name);
    if (found == g_duplicates->end())
        return;
    warn("here are the other files with this name:");
    for (int16_t folder : found->second) {
        char full[PATH_CHARS_MAX];
        if (path_topathname(folder, name->name, full) == 0)
            warn("  %s", full);
    }
}

void pathcache_duplicates_clear() {
    delete g_duplicates;
    g_duplicates = nullptr;
}

} // namespace qor

extern "C" {

void path_buildcache() {
    if (g_cache) {
        cpost("error: s_pathcache_fast is already allocated!");
        pathcache_fast_free(g_cache);
        g_cache = nullptr;
    }
    g_cache = pathcache_fast_new(kProcessSlots);
    if (!g_cache)
        return;
    g_cache->global = true;
    pathcache_fast_setfolderchangedcallback(g_cache, path_pathcache_notifyfolderchanged, nullptr);
    for (t_pathlink *node = *path_searchlist(); node; node = node->next)
        pathcache_fast_addfolder(g_cache, node->id);
}

t_pathcache_fast *path_getcache() { return g_cache; }

void path_dumppathcache() {
    if (g_cache)
        pathcache_fast_dump(g_cache);
}

} // extern "C"
