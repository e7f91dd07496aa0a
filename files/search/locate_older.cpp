/*
** files/search/locate_older.cpp
** The older, narrower searches that interfaces written before the search
** path had a cache still call: along the default list and then the search
** list, folder by folder, for message-buffer files, any file, one type and
** creator, or a type list.
*/
#include "files/search/locate_hooks.h"
#include "files/search/locate_internal.h"
#include "qor/locatefile.h"
#include "qor/path.h"
#include "qor/post.h"

#include <cstring>

using namespace qor;

namespace {

constexpr uint32_t kBinary = FOURCC('q', 'o', 'r', 'b');
constexpr uint32_t kText = FOURCC('T', 'E', 'X', 'T');

// The open collectives: 1 firm, 2 provisional, 0 none (outputs written for
// either answer).
int in_collectives(char *name, int16_t *path, uint32_t *type, const uint32_t *typelist,
                   int16_t count) {
    auto search = locate_hooks().collective_filesearch;
    if (!search)
        return 0;
    qlong provisional = 0;
    if (search(name, path, type, typelist, count, &provisional) != 0)
        return 0;
    return provisional ? 2 : 1;
}

// The default list, then the search list.
qerr in_default_then_search(char *name, int16_t *path, uint32_t *type, const uint32_t *typelist,
                            uint32_t creator, int16_t count, qlong follow) {
    t_pathlink alone;
    if (t_pathlink *list = locate_defaultlist(alone))
        if (path_searchfilelist(list, name, path, type, typelist, creator, count, follow) == 0)
            return QERR_NONE;
    return path_searchfilelist(*path_searchlist(), name, path, type, typelist, creator, count,
                               follow) == 0
               ? QERR_NONE
               : 1;
}

} // namespace

extern "C" {

qerr path_searchqorfile(t_pathlink *list, char *name, int16_t *path, int16_t *binary) {
    static const uint32_t types[] = {kBinary, kText};
    uint32_t type = 0;
    if (!name || path_searchfilelist(list, name, path, &type, types, 0, 2, 0) != 0)
        return 1;
    if (binary)
        *binary = type == kBinary;
    return QERR_NONE;
}

qerr locatefile(char *name, int16_t *path, int16_t *binary) {
    static const uint32_t types[] = {kBinary, kText};
    if (!name || !name[0])
        return 1;
    uint32_t type = 0;
    if (in_collectives(name, path, &type, nullptr, 0)) {
        if (binary)
            *binary = type == kBinary;
        return QERR_NONE;
    }
    if (locate_exclusive()) {
        error("%s: can't find in collective", name);
        return 1;
    }
    if (in_default_then_search(name, path, &type, types, 0, 2, 0) != 0)
        return 1;
    if (binary)
        *binary = type == kBinary;
    return QERR_NONE;
}

qerr locateanyfile(const char *name, char *found, int16_t *path) {
    if (!name || !name[0] || std::strlen(name) >= PATH_CHARS_MAX)
        return 1;
    char trial[PATH_CHARS_MAX];
    std::strcpy(trial, name);
    uint32_t type = 0;
    bool hit = path_searchpathname(trial, path, &type, nullptr, 0, 0) == 0;
    if (!hit) {
        path_namefrompathname(name, trial);
        hit = trial[0] && in_default_then_search(trial, path, &type, nullptr, 0, 0, 1) == 0;
    }
    if (!hit)
        return 1;
    if (found) {
        std::strncpy(found, trial, PATH_FILENAME_MAX - 1);
        found[PATH_FILENAME_MAX - 1] = 0;
    }
    return QERR_NONE;
}

qerr locatefiletype(char *name, int16_t *path, uint32_t type, uint32_t creator) {
    if (!name || !name[0])
        return 1;
    uint32_t found = 0;
    const int16_t count = type ? 1 : 0;
    char trial[PATH_CHARS_MAX];
    std::strcpy(trial, name);
    int16_t where = 0;
    const int collective = in_collectives(trial, &where, &found, &type, count);
    auto take = [&] {
        std::strcpy(name, trial);
        if (path)
            *path = where;
        return QERR_NONE;
    };
    if (collective == 1)
        return take();
    if (locate_exclusive())
        return collective == 2 ? qerr(take()) : qerr(1);
    if (in_default_then_search(name, path, &found, &type, creator, count, 0) == 0)
        return QERR_NONE;
    return collective == 2 ? qerr(take()) : qerr(1);
}

qerr locatefilelist(char *name, int16_t *path, uint32_t *type, const uint32_t *typelist,
                    int16_t count) {
    if (!name || !name[0] || (count > 0 && !typelist))
        return 1;
    return in_default_then_search(name, path, type, typelist, 0, count, 0);
}

qerr locatefile_pathlist(t_pathlink *list, char *name, int16_t *path, uint32_t *type,
                         const uint32_t *typelist, int16_t count) {
    if (!name || !name[0] || (count > 0 && !typelist))
        return 1;
    if (path_searchpathname(name, path, type, typelist, 0, count) == 0)
        return QERR_NONE;
    char trial[PATH_CHARS_MAX];
    std::strcpy(trial, name);
    int16_t where = 0;
    uint32_t what = 0;
    const int collective = in_collectives(trial, &where, &what, typelist, count);
    auto take = [&] {
        std::strcpy(name, trial);
        if (path)
            *path = where;
        if (type)
            *type = what;
        return QERR_NONE;
    };
    if (collective == 1)
        return take();
    if (locate_exclusive()) {
        if (collective == 2)
            return take();
        error("%s: no such file in collective", name);
        return 1;
    }
    if (path_searchfilelist(list, name, path, type, typelist, 0, count, 1) == 0)
        return QERR_NONE;
    return collective == 2 ? qerr(take()) : qerr(1);
}

} // extern "C"
