/*
** files/search/search_path_query.cpp
** Questions asked of the lists: which folder has a given name, whether a
** folder lies inside another, and the lists written out as text.
*/
#include "files/search/search_internal.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/sysmem.h"

#include <cstring>

namespace {

// The comparison is exact and case-sensitive, on the folder's own name without its parents; an id
// whose name cannot be read matches nothing.
bool own_name_is(int16_t path, const char *name) {
    char own[PATH_FILENAME_MAX];
    int16_t parent = 0;
    return path_getname(path, own, &parent) == QERR_NONE && std::strcmp(own, name) == 0;
}

// Writes *path only on success, so path_sysnameinpath can chain several tries on the same output.
bool subfolder(int16_t folder, const char *name, int16_t *path) {
    int16_t found = 0;
    if (!folder || path_getpath(folder, name, &found) != QERR_NONE || !found)
        return false;
    *path = found;
    return true;
}

} // namespace

using namespace qor;

extern "C" {

void path_printlist(t_pathlink *list) {
    char full[PATH_CHARS_MAX];
    for (; list; list = list->next)
        if (path_topathname(list->id, "", full) == QERR_NONE)
            post(" %s", full);
}

void path_printnamed(const char *name) {
    int16_t path = 0;
    char full[PATH_CHARS_MAX];
    if (path_sysnameinpath(name, &path) == QERR_NONE && path_topathname(path, "", full) == QERR_NONE)
        post(" %s", full);
    else
        post(" <no named path>");
}

// Each folder's full path is followed by a newline, and folders without a readable path are
// skipped. The caller owns the returned handle; null means an allocation or append failed, while
// an empty list still gives a handle.
char **path_tobuffer(t_pathlink *list) {
    handle h = sysmem_newhandle(0);
    if (!h)
        return nullptr;
    char full[PATH_CHARS_MAX];
    for (; list; list = list->next) {
        if (path_topathname(list->id, "", full) != QERR_NONE)
            continue;
        if (sysmem_appendtextptrtohand(full, h) != QERR_NONE || sysmem_appendtextptrtohand("\n", h) != QERR_NONE) {
            sysmem_freehandle(h);
            return nullptr;
        }
    }
    if (sysmem_nullterminatehandle(h) != QERR_NONE) {
        sysmem_freehandle(h);
        return nullptr;
    }
    return h;
}

// The first match wins, and lists grow at the tail, so of two folders with the same name the one
// added earlier is found.
qerr nameinpath(const char *name, int16_t *path) {
    if (!name || !name[0] || !path)
        return QERR_GENERIC;
    for (const t_pathlink *node = *path_searchlist(); node; node = node->next) {
        if (own_name_is(node->id, name)) {
            *path = node->id;
            return QERR_NONE;
        }
    }
    return QERR_GENERIC;
}

qerr path_nameinpath(const char *name, int16_t root, int16_t *path) {
    if (!name || !name[0] || !path || !root)
        return QERR_GENERIC;
    for (const t_pathlink *node = *path_searchlist(); node; node = node->next) {
        // The parent is the one recorded when the folder was added, so this reaches one level
        // down. If building folder 5 added 8 below it and 9 below 8, root 5 matches 5 and 8 but
        // not 9.
        if ((node->id == root || node->parent == root) && own_name_is(node->id, name)) {
            *path = node->id;
            return QERR_NONE;
        }
    }
    return QERR_GENERIC;
}

qerr path_sysnameinpath(const char *name, int16_t *path) {
    if (!name || !name[0] || !path)
        return QERR_GENERIC;
    const int16_t support = path_getsupportpath();
    // The order sets precedence: a direct subfolder of the support path hides one of the
    // application folder, and both hide anything on the search list.
    if (subfolder(support, name, path) || subfolder(path_getapppath(), name, path))
        return QERR_NONE;
    int16_t beside = 0;
    if (subfolder(support, "support", &beside) && path_nameinpath(name, beside, path) == QERR_NONE)
        return QERR_NONE;
    return nameinpath(name, path);
}

// Asks the cache, not the list, so without a cache the answer is 0 even for a listed folder.
qlong path_insearchpath(int16_t path) {
    t_pathcache_fast *cache = path_getcache();
    return cache && pathcache_fast_containsfolder(cache, path);
}

// Climbs parent by parent, and a folder counts as inside itself. With path 12, its parent 7 and
// ancestor 7, the first pass moves to 7 and the second returns 1.
qlong path_inpath(int16_t path, int16_t ancestor) {
    if (!path || !ancestor)
        return 0;
    for (int16_t at = path;;) {
        if (at == ancestor)
            return 1;
        char name[PATH_FILENAME_MAX];
        int16_t parent = 0;
        // A folder that is its own parent must end the climb, or the loop would never finish.
        if (path_getname(at, name, &parent) != QERR_NONE || !name[0] || !parent || parent == at)
            return 0;
        at = parent;
    }
}

} // extern "C"
