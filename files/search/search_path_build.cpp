/*
** files/search/search_path_build.cpp
** Walking a folder's subfolders for a build (a folder before its
** subfolders, names scans never enter left out, the skip list while the
** resource folders are built) and taking folders out of a list again.
*/
#include "core/utilities/c_edge.h"
#include "files/search/search_internal.h"
#include "files/paths/paths_hooks.h"
#include "qor/path.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

namespace {

constexpr uint32_t kFolderType = 'f' << 24 | 'o' << 16 | 'l' << 8 | 'd';

// Folder names to skip, filled only while the resource folders are built.
std::vector<symbol *> *g_skiplist = nullptr;
bool g_skiplist_enabled = false;

// `walked` guards against a folder reached twice in one walk (a symbolic
// link to an ancestor), which would otherwise never end.
void walk(int16_t path, qor::pathwalk_fn fn, t_pathlink **list, int16_t root, std::set<int16_t> &walked) {
    if (!walked.insert(path).second)
        return;
    t_folder_iterator *it = path_openfolder(path);
    if (!it)
        return;
    uint32_t type = 0;
    char name[PATH_FILENAME_MAX];
    std::vector<int16_t> found;
    while (path_foldernextfile(it, &type, name, 0)) {
        if (type != kFolderType || path_folder_filtered_by_name(name) || path_checkskiplist(gensym(name)))
            continue;
        int16_t sub = 0;
        if (path_getpath(path, name, &sub) == QERR_NONE && sub)
            found.push_back(sub);
    }
    path_closefolder(it);
    for (const int16_t sub : found)
        if (fn(list, sub, root, path))
            walk(sub, fn, list, root, walked);
}

bool is_search(t_pathlink **list) { return list == path_searchlist(); }

void leave_cache(int16_t path) {
    if (t_pathcache_fast *cache = path_getcache())
        pathcache_fast_removefolder(cache, path);
}

// Unlinks and frees every node in `gone`, in list order; search-list
// folders leave the cache.
void unlink_all(t_pathlink **list, const std::set<int16_t> &gone) {
    t_pathlink **at = list;
    while (t_pathlink *node = *at) {
        if (!gone.count(node->id)) {
            at = &node->next;
            continue;
        }
        *at = node->next;
        const int16_t id = node->id;
        sysmem_freeptr(node);
        if (is_search(list)) {
            leave_cache(id);
            if (auto index = paths_hooks().index_removefolder)
                index(id);
        }
    }
}

} // namespace

namespace qor {

void path_eachdo(int16_t path, pathwalk_fn fn, t_pathlink **list, int16_t root) {
    if (!fn || !path)
        return;
    std::set<int16_t> walked;
    walk(path, fn, list, root, walked);
}

void path_skiplist_enable(bool on) { g_skiplist_enabled = on; }

void path_skiplist_free() {
    delete g_skiplist;
    g_skiplist = nullptr;
    g_skiplist_enabled = false;
}

} // namespace qor

using namespace qor;

extern "C" {

void path_addtoskiplist(symbol *name) {
    if (!name)
        return;
    edge([&] {
        if (!g_skiplist)
            g_skiplist = new std::vector<symbol *>;
        if (std::find(g_skiplist->begin(), g_skiplist->end(), name) == g_skiplist->end())
            g_skiplist->push_back(name);
    });
}

qlong path_checkskiplist(symbol *name) {
    return g_skiplist_enabled && g_skiplist &&
           std::find(g_skiplist->begin(), g_skiplist->end(), name) != g_skiplist->end();
}

qlong path_folder_filtered_by_name(const char *name) {
    return name && (name[0] == '.' || std::strcmp(name, "node_modules") == 0);
}

qlong path_folder_filtered(int16_t path) {
    char name[PATH_FILENAME_MAX];
    int16_t parent = 0;
    if (path_getname(path, name, &parent) != QERR_NONE)
        return 0;
    return path_folder_filtered_by_name(name);
}

void path_removefromlist(t_pathlink **list, int16_t root) {
    if (!list || !root)
        return;
    edge([&] {
        std::set<int16_t> gone;
        for (t_pathlink *node = *list; node; node = node->next) {
            if (node->root != root)
                continue;
            gone.insert(node->id);
            if (is_search(list) && node->id == node->root)
                remoteqorpathsync_notify(node->id, gensym("removepath"), node->recursive);
        }
        unlink_all(list, gone);
    });
}

void path_removepath(int16_t path) { path_removefromlist(path_searchlist(), path); }

void path_remove(t_pathlink **list, int16_t path, qlong children) {
    if (!list || !path)
        return;
    edge([&] {
        std::set<int16_t> gone{path};
        // Everything a scan found below the folder, however deep: parents
        // are gathered until no further node hangs below one of them.
        for (bool grew = children != 0; grew;) {
            grew = false;
            for (t_pathlink *node = *list; node; node = node->next)
                if (node->parent && gone.count(node->parent) && gone.insert(node->id).second)
                    grew = true;
        }
        unlink_all(list, gone);
    });
}

} // extern "C"
