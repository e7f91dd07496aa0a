/*
** files/search/search_path_named.cpp
** Folders entered in a list, or taken out, by path name or by id, the way
** messages, packages and the remote peer name them. A name that resolves
** to no folder does nothing.
*/
#include "files/search/search_internal.h"
#include "qor/path.h"
#include "qor/symbol.h"

namespace {

t_pathlink **list_of_kind(qlong kind) {
    switch (kind) {
    case 0:
    case 2:
        return path_startuplist();
    case 1:
        return path_searchlist();
    case 3:
        return path_helplist();
    default:
        return nullptr;
    }
}

} // namespace

namespace qor {

bool path_namedfolder(const char *pathname, int16_t *path) {
    if (!pathname || !pathname[0])
        return false;
    char file[PATH_FILENAME_MAX] = "";
    int16_t found = 0;
    if (path_frompathname(pathname, &found, file) != QERR_NONE || file[0] || !found)
        return false;
    *path = found;
    return true;
}

} // namespace qor

using namespace qor;

extern "C" {

void path_addnamed(qlong kind, const char *pathname, qlong recursive, qlong) {
    // Kind 2 is a start-up list only for path_makefromsymbol.
    t_pathlink **list = kind == 2 ? nullptr : list_of_kind(kind);
    int16_t path = 0;
    if (list && path_namedfolder(pathname, &path))
        path_build(list, path, recursive);
}

void path_removenamed(void *, const char *pathname) {
    int16_t path = 0;
    if (path_namedfolder(pathname, &path))
        path_removefromlist(path_searchlist(), path);
}

qerr path_addsearchpath(const char *pathname, qlong recursive) {
    int16_t path = 0;
    if (!path_namedfolder(pathname, &path))
        return QERR_GENERIC;
    path_build(path_searchlist(), path, recursive);
    // A build refuses some folders (a volume's root with its subfolders).
    return pathlink_find(*path_searchlist(), path) ? QERR_NONE : QERR_GENERIC;
}

void path_addpath(int16_t path, qlong recursive, qlong slot) {
    path_build(path_searchlist(), path, recursive);
    char full[PATH_CHARS_MAX];
    if (slot && path_topathname(path, "", full) == QERR_NONE)
        path_setprefstring(1, slot, gensym(full), recursive ? 1 : 0, gensym("<none>"), 0);
}

void path_makefromsymbol(qlong kind, symbol *pathname, qlong recursive) {
    t_pathlink **list = list_of_kind(kind);
    int16_t path = 0;
    if (list && pathname && path_namedfolder(pathname->name, &path))
        path_build(list, path, recursive);
}

} // extern "C"
