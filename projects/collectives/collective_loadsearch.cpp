/*
** projects/collectives/collective_loadsearch.cpp
** The first step of every file search: while a patcher stored in a
** collective makes its boxes, the names they ask for are looked for in
** that collective first, as given and then with each suffix their types
** allow. A low-priority answer there ends the trials without ending the
** search, which goes on along the usual path.
*/
#include "projects/collectives/collective.h"
#include "projects/collectives/collective_loadsearch.h"

#include "qor/attr.h"
#include "qor/eventcontext.h"
#include "qor/fileformat.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/symbol.h"

#include <climits>
#include <cstring>

namespace qor {
namespace {

// The volume of the collective a loading patcher was read from; 0 when
// it names none.
int16_t loading_volume(object *patcher) {
    if (!patcher || !object_attr_get(patcher, gensym("vol")))
        return 0;
    const qlong volume = object_attr_getlong(patcher, gensym("vol"));
    return volume > 0 && volume <= INT16_MAX ? int16_t(volume) : 0;
}

enum class Found { yes, low, no };

Found search(const char *name, int16_t volume, int16_t *path, uint32_t *type,
             const uint32_t *typelist, int16_t count) {
    qlong low = 0;
    if (xpcoll_filesearch(name, volume, path, type, typelist, count, &low) != QERR_NONE)
        return Found::no;
    return low ? Found::low : Found::yes;
}

qerr search_with_variants(char *name, int16_t volume, int16_t *path, uint32_t *type,
                          const uint32_t *typelist, int16_t count) {
    if (search(name, volume, path, type, typelist, count) == Found::yes)
        return QERR_NONE;
    char suffix[FILEFORMAT_SUFFIX_MAX] = "";
    fileformat_typesuffix(name, suffix, typelist, count);
    if (suffix[0] || !typelist)
        return 1;
    const size_t length = std::strlen(name);
    for (int16_t i = 0; i < count; i++) {
        symbol *suffixes[FILEFORMAT_TYPE_SUFFIXES_MAX];
        qlong n = 0;
        fileformat_typetosuffix(typelist[i], suffixes, &n);
        for (qlong k = 0; k < n && k < FILEFORMAT_TYPE_SUFFIXES_MAX; k++) {
            if (!suffixes[k] || !fileformat_subok(suffixes[k]) ||
                length + std::strlen(suffixes[k]->name) >= PATH_FILENAME_MAX)
                continue;
            char trial[PATH_CHARS_MAX];
            std::strcpy(trial, name);
            std::strcat(trial, suffixes[k]->name);
            const Found found = search(trial, volume, path, type, typelist, count);
            if (found == Found::no)
                continue;
            std::strcpy(name, trial);
            return found == Found::yes ? qerr(QERR_NONE) : qerr(1);
        }
    }
    return 1;
}

} // namespace
} // namespace qor

extern "C" {

qerr event_locatefile_collectiveload(char *name, int16_t *path, uint32_t *type,
                                     const uint32_t *typelist, int16_t count) {
    if (!name || !name[0] || std::strlen(name) >= PATH_FILENAME_MAX)
        return 1;
    for (eventcontext *c = eventcontext_get(); c; c = c->previous) {
        if (c->kind != EVENTCONTEXT_PASTE)
            continue;
        auto *patcher = static_cast<object *>(c->object);
        const int16_t volume = qor::loading_volume(patcher);
        if (!volume) {
            symbol *file = patcher ? object_attr_getsym(patcher, gensym("filename")) : nullptr;
            cpost("bad trigger of collective load for patcher %s\n",
                  file && file->name ? file->name : "");
            continue;
        }
        return qor::search_with_variants(name, volume, path, type, typelist, count);
    }
    return 1;
}

} // extern "C"
