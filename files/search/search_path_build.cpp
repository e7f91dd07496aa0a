/*
** files/search/search_path_build.cpp
** Walking a folder's subfolders for a build (a folder before its
** subfolders, names scans never enter left out, the skip list while the
** resource folders are built) and taking folders out of a list again.
*/
#include "core/utilities/c_edge.h"
#include "files/paths/fileref_record.h"
#include "files/paths/path_folder_stamp.h"
#include "files/paths/path_object.h"
#include "files/search/search_internal.h"
#include "files/paths/paths_hooks.h"
#include "qor/path.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

using qor::FolderStamp;
using qor::path_folderstamp;
using qor::path_listing_began;
using qor::path_stamp_same;
using qor::path_stamp_settled;

constexpr uint32_t kFolderType = 'f' << 24 | 'o' << 16 | 'l' << 8 | 'd';

// Folder names to skip, filled only while the resource folders are built.
std::vector<symbol *> *g_skiplist = nullptr;
bool g_skiplist_enabled = false;

// What a walk last found in a folder: its subfolder entries in listing
// order, and the folder's stamp then. An unchanged folder lists the same
// names, so a rebuild of a tree costs one look per folder instead of a
// listing. A listing with a link in it is never kept, since a link's
// target can change while its folder stays as it was.
struct Listing {
    FolderStamp stamp;
    std::vector<std::pair<symbol *, int16_t>> subfolders;
};

std::mutex g_listings_lock;
std::unordered_map<int16_t, Listing> *g_listings = nullptr;

bool kept_listing(int16_t path, const FolderStamp &now, std::vector<std::pair<symbol *, int16_t>> &out) {
    std::lock_guard<std::mutex> guard(g_listings_lock);
    if (!g_listings)
        return false;
    const auto it = g_listings->find(path);
    if (it == g_listings->end())
        return false;
    if (!path_stamp_same(it->second.stamp, now)) {
        g_listings->erase(it);
        return false;
    }
    out = it->second.subfolders;
    return true;
}

void keep_listing(int16_t path, const FolderStamp &stamp, std::vector<std::pair<symbol *, int16_t>> subfolders) {
    std::lock_guard<std::mutex> guard(g_listings_lock);
    if (!g_listings)
        g_listings = new std::unordered_map<int16_t, Listing>;
    (*g_listings)[path] = Listing{stamp, std::move(subfolders)};
}

// Every subfolder entry of the folder (names filtered later, since the
// skip list changes), read from the disk unless the kept listing holds.
bool subfolders_of(int16_t path, const FolderStamp *given, std::vector<std::pair<symbol *, int16_t>> &out) {
    FolderStamp stamp;
    const bool known = given ? (stamp = *given, true) : path_folderstamp(path, stamp);
    if (known && kept_listing(path, stamp, out))
        return true;
    const timespec began = path_listing_began();
    t_folder_iterator *it = path_openfolder(path);
    if (!it)
        return false;
    bool linked = false;
    qor::FileRef ref;
    while (qor::path_foldernextfileref(it, &ref)) {
        linked |= (ref.flags & qor::FILEREF_LINK) != 0;
        if (!ref.name || qor::fileref_getfiletype(&ref, false) != kFolderType ||
            path_folder_filtered_by_name(ref.name->name))
            continue;
        // A skipped name gets no id now; a later walk without the skip
        // list asks for it.
        int16_t sub = 0;
        if (!path_checkskiplist(ref.name) && (path_getpath(path, ref.name->name, &sub) != QERR_NONE || !sub))
            continue;
        out.emplace_back(ref.name, sub);
    }
    path_closefolder(it);
    if (known && !linked && path_stamp_settled(stamp, began))
        keep_listing(path, stamp, out);
    return true;
}

// `walked` guards against a folder reached twice in one walk (a symbolic
// link to an ancestor), which would otherwise never end.
void walk(int16_t path, const FolderStamp *stamp, qor::pathwalk_fn fn, t_pathlink **list, int16_t root,
          std::set<int16_t> &walked) {
    if (!walked.insert(path).second)
        return;
    std::vector<std::pair<symbol *, int16_t>> entries;
    if (!subfolders_of(path, stamp, entries))
        return;
    std::vector<int16_t> found;
    for (auto [name, sub] : entries)
        if (!path_checkskiplist(name) && (sub || path_getpath(path, name->name, &sub) == QERR_NONE) && sub)
            found.push_back(sub);
    for (const int16_t sub : found)
        if (fn(list, sub, root, path))
            walk(sub, nullptr, fn, list, root, walked);
}

// Whether each folder is a volume's root, for the item its id named then:
// a folder mounted over, or no longer, is another item.
struct RootAnswer {
    dev_t device;
    ino_t inode;
    bool root;
};
std::unordered_map<int16_t, RootAnswer> *g_roots = nullptr;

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

void path_eachdo(int16_t path, pathwalk_fn fn, t_pathlink **list, int16_t root, const FolderStamp *stamp) {
    if (!fn || !path)
        return;
    std::set<int16_t> walked;
    walk(path, stamp, fn, list, root, walked);
}

bool path_isroot_stamped(int16_t path, const FolderStamp &stamp) {
    {
        std::lock_guard<std::mutex> guard(g_listings_lock);
        if (g_roots)
            if (const auto it = g_roots->find(path);
                it != g_roots->end() && it->second.device == stamp.device && it->second.inode == stamp.inode)
                return it->second.root;
    }
    const bool root = path_isroot(path) != 0;
    std::lock_guard<std::mutex> guard(g_listings_lock);
    if (!g_roots)
        g_roots = new std::unordered_map<int16_t, RootAnswer>;
    (*g_roots)[path] = RootAnswer{stamp.device, stamp.inode, root};
    return root;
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
