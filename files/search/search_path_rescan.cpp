/*
** files/search/search_path_rescan.cpp
** Keeping the search list in step with the disk: when the cache reports a
** changed folder, a vanished folder leaves with everything below it, a
** folder built with its subfolders is scanned again (new subfolders join,
** gone ones leave), and the cache reads the folder anew.
*/
#include "core/utilities/c_edge.h"
#include "files/paths/path_object.h"
#include "files/search/search_internal.h"
#include "files/paths/paths_hooks.h"

#include <vector>

namespace qor {

void path_settemp(t_pathlink **list, int16_t path, qlong children, int16_t mark) {
    if (!list)
        return;
    if (t_pathlink *node = pathlink_find(*list, path))
        node->mark = mark;
    if (!children)
        return;
    // Nodes hang below their parent; marking spreads until no unmarked
    // node has a marked parent.
    for (bool grew = true; grew;) {
        grew = false;
        for (t_pathlink *node = *list; node; node = node->next) {
            if (node->mark == mark || !node->parent)
                continue;
            const t_pathlink *parent = pathlink_find(*list, node->parent);
            if (node->parent == path || (parent && parent->mark == mark)) {
                node->mark = mark;
                grew = true;
            }
        }
    }
}

qlong path_watch_updatefolder(t_pathlink **list, int16_t path, int16_t root, int16_t parent) {
    if (t_pathlink *node = pathlink_find(*list, path))
        node->mark = 0;
    else
        pathlink_add(list, path, root, parent);
    return 1;
}

} // namespace qor

using namespace qor;

namespace {


void rescan(int16_t path) {
    t_pathlink **list = path_searchlist();
    PlatformRef ref;
    if (path_tofsref(path, "", &ref) != QERR_NONE) {
        path_remove(list, path, 1);
        return;
    }
    t_pathlink *node = pathlink_find(*list, path);
    if (node && node->recursive) {
        for (t_pathlink *n = *list; n; n = n->next)
            n->mark = 0;
        path_settemp(list, path, 1, 1);
        path_eachdo(path, path_watch_updatefolder, list, node->root);
        node->mark = 0;
        std::vector<int16_t> gone;
        for (t_pathlink *n = *list; n; n = n->next)
            if (n->mark)
                gone.push_back(n->id);
        for (const int16_t id : gone)
            path_remove(list, id, 0);
    }
    if (t_pathcache_fast *cache = path_getcache()) {
        pathcache_fast_removefolder(cache, path);
        pathcache_fast_addfolder(cache, path);
    }
}

} // namespace

extern "C" {

void path_pathcache_notifyfolderchanged(void *, int16_t path) {
    // The index hears of the rescan's folders, and tells its listeners
    // once it has read them again.
    auto notices = paths_hooks().index_enablenotifications;
    if (notices)
        notices(0);
    edge([&] { rescan(path); });
    if (auto index = paths_hooks().index_addfolder)
        index(path);
    if (notices)
        notices(1);
}

} // extern "C"
