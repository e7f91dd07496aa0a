/*
** files/search/search_path_list.cpp
** The search-path lists themselves: their process-wide heads, their nodes,
** and appending a folder once. Appending to the search list is where the
** search-path cache and the remote peer learn of a new folder.
*/
#include "core/utilities/c_edge.h"
#include "files/paths/path_object.h"
#include "files/search/search_internal.h"
#include "files/paths/paths_hooks.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

namespace {

t_pathlink *g_search = nullptr;
t_pathlink *g_startup = nullptr;
t_pathlink *g_help = nullptr;
t_pathlink *g_default = nullptr;
t_pathlink *g_support = nullptr;

t_pathlink *node_new(int16_t path, int16_t root, int16_t parent, int16_t recursive) {
    auto *node = static_cast<t_pathlink *>(sysmem_newptrclear(sizeof(t_pathlink)));
    if (node) {
        node->id = path;
        node->root = root;
        node->parent = parent;
        node->recursive = recursive;
    }
    return node;
}

// The search list mirrors every folder it gains in the cache; a root
// folder is also a change the remote peer keeps in step with.
void announce_appended(const t_pathlink *node) {
    if (t_pathcache_fast *cache = path_getcache())
        pathcache_fast_addfolder(cache, node->id);
    if (auto index = qor::paths_hooks().index_addfolder)
        index(node->id);
    if (node->root == node->id)
        qor::remoteqorpathsync_notify(node->id, gensym("addpath"), node->recursive);
}

} // namespace

namespace qor {

t_pathlink **path_supportlist() { return &g_support; }

t_pathlink *pathlink_find(t_pathlink *list, int16_t path) {
    for (; list; list = list->next)
        if (list->id == path)
            return list;
    return nullptr;
}

qlong pathlink_append(t_pathlink **list, t_pathlink *node, t_pathlink **existing) {
    t_pathlink **tail = list;
    for (; *tail; tail = &(*tail)->next) {
        if ((*tail)->id == node->id) {
            if (existing)
                *existing = *tail;
            return 0;
        }
    }
    node->next = nullptr;
    *tail = node;
    if (existing)
        *existing = node;
    if (list == path_searchlist())
        announce_appended(node);
    return 1;
}

qlong pathlink_add(t_pathlink **list, int16_t path, int16_t root, int16_t parent) {
    t_pathlink *node = node_new(path, root, parent, 1);
    if (!node)
        return 0;
    if (pathlink_append(list, node, nullptr))
        return 1;
    sysmem_freeptr(node);
    return 0;
}

void pathlist_clear(t_pathlink **list) {
    while (t_pathlink *node = *list) {
        *list = node->next;
        sysmem_freeptr(node);
    }
}

} // namespace qor

using namespace qor;

extern "C" {

t_pathlink **path_searchlist(void) { return &g_search; }
t_pathlink **path_startuplist(void) { return &g_startup; }
t_pathlink **path_helplist(void) { return &g_help; }
t_pathlink **path_defaultlist(void) { return &g_default; }

void path_build(t_pathlink **list, int16_t path, qlong recursive) {
    if (!list || path == 0 || !path_indexlookup(path))
        return;
    if (recursive && path_isroot(path)) {
        error("cannot build search path from root directory");
        return;
    }
    t_pathlink *node = node_new(path, path, 0, recursive ? 1 : 0);
    if (!node)
        return;
    t_pathlink *existing = nullptr;
    if (!pathlink_append(list, node, &existing)) {
        sysmem_freeptr(node);
        if (recursive && existing->root == existing->id)
            existing->recursive = 1;
    }
    // A folder already listed is walked again, so subfolders made since
    // its first build join the list.
    if (recursive)
        edge([&] { path_eachdo(path, pathlink_add, list, path); });
}

qerr path_getnext(t_pathlink *list, int16_t *path) {
    if (!path)
        return QERR_GENERIC;
    if (*path == 0) {
        if (!list)
            return QERR_GENERIC;
        *path = list->id;
        return QERR_NONE;
    }
    const t_pathlink *node = pathlink_find(list, *path);
    if (!node || !node->next)
        return QERR_GENERIC;
    *path = node->next->id;
    return QERR_NONE;
}

qlong path_listcount(t_pathlink *list) {
    qlong count = 0;
    for (; list; list = list->next)
        ++count;
    return count;
}

} // extern "C"
