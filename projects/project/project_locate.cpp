/*
** projects/project/project_locate.cpp
** Finding a file on a project's behalf: among its items, in its path
** cache with the suffix variants of a type list, then the global search
** and the project's default search path. A failed search gives the name
** back as it came.
*/
#include "projects/project/project_internal.h"

#include "qor/fileformat.h"
#include "qor/locatefile.h"
#include "qor/obex.h"
#include "qor/path.h"
#include "qor/pathlist.h"
#include "qor/symbol.h"

#include <cstring>
#include <string>

namespace qor::project {
namespace {

// Turns a name, with or without a suffix, into a real file name and path as a project sees it,
// rewriting the caller's buffer on the way. locatefile_flags drives the search through the items,
// the project's own files, the global search and the default path, and stops at the first
// acceptable hit. A caller that sets *local to 0, or a name that carries a folder, moves the
// global search to the front. On return *local tells which side answered, 1 for the project and 0
// for the global search.
constexpr uint32_t kProjectType = FOURCC('q', 'P', 'r', 'j');

// Refuses a name that does not fit with its closing zero, instead of cutting it into the name of
// some other file.
bool copy_name(char *dest, const char *src) {
    if (std::strlen(src) >= PATH_CHARS_MAX)
        return false;
    std::strcpy(dest, src);
    return true;
}

// The type is zeroed first, so that an unrecognised file does not keep the type left by an earlier
// search.
void set_type(const char *name, int16_t path, uint32_t *type) {
    if (!type)
        return;
    *type = 0;
    fileformat_filetype(name, path, type, nullptr, 0, 0);
}

// The global search without the project, the loading patcher's folder
// skipped.
qerr global_search(char *name, int16_t *path, uint32_t *type, const uint32_t *typelist,
                   int16_t count, qlong flags) {
    // All failures become QERR_GENERIC. The default path is kept out because
    // locatefile_defaultsearchpath applies its own refusals to it.
    return locatefile_extended_flags_internal(name, path, type, typelist, count,
                                              flags | LOCATEFILE_SKIP_DEFAULT) == QERR_NONE
               ? QERR_NONE
               : QERR_GENERIC;
}

// True when the name already ends in a suffix of one of the listed types, in which case
// docontainsfile appends no other.
bool has_listed_suffix(const char *name, const uint32_t *typelist, int16_t count) {
    if (!typelist || count <= 0)
        return false;
    char suffix[FILEFORMAT_SUFFIX_MAX] = "";
    fileformat_typesuffix(name, suffix, typelist, count);
    return suffix[0] != 0;
}

// Each usable suffix of each listed type appended to the name, in list
// order, until `found` accepts one.
bool each_suffix(const char *name, const uint32_t *typelist, int16_t count,
                 const std::function<bool(const char *)> &found) {
    const size_t length = std::strlen(name);
    for (int16_t i = 0; typelist && i < count; ++i) {
        symbol *suffixes[FILEFORMAT_TYPE_SUFFIXES_MAX];
        qlong n = 0;
        fileformat_typetosuffix(typelist[i], suffixes, &n);
        for (qlong k = 0; k < n && k < FILEFORMAT_TYPE_SUFFIXES_MAX; ++k) {
            // A trial that would not fit a file name is skipped, not shortened. The name foo with
            // the suffix .json needs 8 characters and the closing zero.
            if (!fileformat_subok(suffixes[k]) ||
                length + std::strlen(suffixes[k]->name) >= PATH_FILENAME_MAX)
                continue;
            const std::string trial = std::string(name) + suffixes[k]->name;
            if (found(trial.c_str()))
                return true;
        }
    }
    return false;
}

// The default path is refused for a project when it lies in a default
// projects folder or is itself a project's folder: files there belong to
// that other project.
qerr locatefile_defaultsearchpath(char *name, int16_t *path, uint32_t *type,
                                  const uint32_t *typelist, int16_t count) {
    const int16_t current = path_getdefault();
    // Both default projects folders are checked whatever kind of project asks, for the folder
    // itself and for anything below it.
    for (bool device : {false, true}) {
        const int16_t folder = default_folder(device);
        if (current && folder && (current == folder || path_inpath(current, folder)))
            return QERR_GENERIC;
    }
    if (current > 0 || current < 0) {
        char own[PATH_FILENAME_MAX];
        int16_t parent = 0;
        if (path_inprojectfolder_test(current))
            return QERR_GENERIC;
        // One level up is tested as well, which catches a default path set to a category folder
        // inside a project.
        if (path_getname(current, own, &parent) == QERR_NONE && parent &&
            path_inprojectfolder_test(parent))
            return QERR_GENERIC;
    }
    return path_locatefile_defaultsearchpath(name, path, type, typelist, count);
}

// The named item's file: the item found without regard to case, then its
// folder (its watcher's, the global search for a global item, the path
// cache or its recorded folder for a local one).
qerr docontainsfile(ProjectRecord *x, char *name, int16_t *path, uint32_t *type,
                    const uint32_t *typelist, int16_t count, bool localflag, DataSpec **found) {
    *found = nullptr;
    // The name as given comes first; suffixes are tried after that, and only on a name without a
    // listed one. found is set even when the file itself cannot be located, so callers check it
    // apart from the result.
    DataSpec *d = item_find_anycase(x, name);
    if (!d && !has_listed_suffix(name, typelist, count))
        each_suffix(name, typelist, count, [&](const char *trial) {
            d = item_find_anycase(x, trial);
            return d != nullptr;
        });
    if (!d)
        return QERR_GENERIC;
    *found = d;
    // From here on the item's own spelling is searched for: asking for FOO.js when the item is
    // foo.js looks for foo.js.
    std::strcpy(name, d->name->name);
    if (!d->local)
        return global_search(name, path, type, nullptr, 0, localflag ? 0 : LOCATEFILE_NO_COLLECTIVES);
    if (!d->folder || d->folder == kDeviceFolder)
        return doresolvefile(x, name, path, localflag, type);
    *path = d->folder;
    set_type(name, *path, type);
    return QERR_NONE;
}

// The same chain without the type-suffix trials among the project's files. A miss may leave the
// name changed; locatefile_flags puts it back.
qerr locatefile_nocollectives(ProjectRecord *x, char *name, int16_t *path, uint32_t *type,
                              const uint32_t *typelist, int16_t count, qlong flags,
                              qlong *local) {
    DataSpec *d = nullptr;
    if (docontainsfile(x, name, path, type, typelist, count, false, &d) == QERR_NONE && d) {
        if (local)
            *local = d->local;
        return QERR_NONE;
    }
    if (doresolvefile(x, name, path, false, type) == QERR_NONE) {
        if (local)
            *local = 1;
        return QERR_NONE;
    }
    if (global_search(name, path, type, typelist, count, flags) == QERR_NONE) {
        if (local)
            *local = 0;
        return QERR_NONE;
    }
    int16_t where = 0;
    // The path goes through a local variable, so the caller's path is written only if a negative
    // one is accepted.
    if (locatefile_defaultsearchpath(name, &where, type, typelist, count) == QERR_NONE &&
        where < 0) {
        *path = where;
        if (local)
            *local = 1;
        return QERR_NONE;
    }
    return QERR_GENERIC;
}

} // namespace

// Looks for the exact name, adding no suffixes: first in the path cache, then, for a device, in
// the folder its owner gives as vol.
qerr doresolvefile(ProjectRecord *x, char *name, int16_t *path, bool collective,
                   uint32_t *type) {
    (void)collective; // a frozen device's collective answers through the owner's "vol"
    uint32_t kept = 0;
    if (!type)
        type = &kept;
    // There may be no cache yet, in which case the search moves on to the device's folder.
    if (x->cache && pathcache_fast_locatefile(x->cache, name, path, type, nullptr, 0) == QERR_NONE)
        return QERR_NONE;
    if (is_device(x) && x->owner) {
        qlong vol = 0;
        if (object_obex_lookuplong(x->owner, gensym("vol"), &vol) == QERR_NONE && vol &&
            path_resolvefile(name, int16_t(vol), path) == QERR_NONE) {
            set_type(name, *path, type);
            return QERR_NONE;
        }
    }
    return QERR_GENERIC;
}

// Adds suffix knowledge to doresolvefile and needs a type list to do so. The caller's name changes
// only on success, though path may be written by a trial.
qerr resolvefile_extended(ProjectRecord *x, char *name, int16_t *path, const uint32_t *typelist,
                          int16_t count) {
    if (!typelist || count <= 0)
        return QERR_GENERIC;
    auto attempt = [&](const std::string &trial) {
        // Each trial works on its own copy, because the search may rewrite the name it is given.
        char buffer[PATH_CHARS_MAX];
        if (!copy_name(buffer, trial.c_str()) ||
            doresolvefile(x, buffer, path, true, nullptr) != QERR_NONE)
            return false;
        std::strcpy(name, buffer);
        return true;
    };
    char suffix[FILEFORMAT_SUFFIX_MAX] = "";
    fileformat_suffix(name, suffix);
    const std::string whole = name;
    const std::string base = whole.substr(0, whole.rfind('.'));
    // The newer suffix is preferred: song.pat looks for song.qorpat and then for song.pat itself.
    // The help suffix below works the same way.
    if (std::strcmp(suffix, ".pat") == 0)
        return attempt(base + ".qorpat") || attempt(base + ".pat") ? QERR_NONE : QERR_GENERIC;
    if (std::strcmp(suffix, ".help") == 0)
        return attempt(base + ".qorhelp") || attempt(base + ".help") ? QERR_NONE : QERR_GENERIC;
    // A suffix known to the file formats is taken at its word. Otherwise the listed suffixes are
    // appended to the whole name, so take.one may become take.one.json.
    if (suffix[0] && fileformat_suffixtotype(gensym(suffix)))
        return attempt(whole) ? QERR_NONE : QERR_GENERIC;
    return each_suffix(name, typelist, count, [&](const char *trial) { return attempt(trial); })
               ? QERR_NONE
               : QERR_GENERIC;
}

// The value in *local is read as well as written: 0 asks for the global version first, while 1 or
// a null pointer prefers the project. On failure the name is restored, but *path and *local may
// have changed.
qerr locatefile_flags(ProjectRecord *x, char *name, int16_t *path, uint32_t *type,
                      const uint32_t *typelist, int16_t count, qlong flags, qlong *local) {
    if (!name || !name[0] || std::strlen(name) >= PATH_CHARS_MAX)
        return QERR_GENERIC;
    int16_t where = 0;
    uint32_t what = 0;
    if (!path)
        path = &where;
    if (!type)
        type = &what;
    char given[PATH_CHARS_MAX];
    std::strcpy(given, name);
    // The searches below leave the file's type when they know it.
    auto answer = [&](qlong is_local) {
        if (local)
            *local = is_local;
        return QERR_NONE;
    };
    // Needed after resolvefile_extended, which does not report a type.
    auto answer_typed = [&](qlong is_local) {
        set_type(name, *path, type);
        return answer(is_local);
    };
    auto fail = [&] {
        std::strcpy(name, given);
        return QERR_GENERIC;
    };
    char folder[PATH_CHARS_MAX] = "";
    char file[PATH_FILENAME_MAX] = "";
    path_splitnames(name, folder, file);
    const bool wants_global = local && *local == 0;
    bool global_ran = false;
    if ((folder[0] && file[0]) || wants_global) {
        global_ran = true;
        if (global_search(name, path, type, typelist, count, flags) == QERR_NONE)
            return answer(0);
        if (folder[0] && file[0])
            std::strcpy(name, file);
    }
    if (flags & LOCATEFILE_NO_COLLECTIVES) {
        if (locatefile_nocollectives(x, name, path, type, typelist, count, flags, local) ==
            QERR_NONE)
            return QERR_NONE;
        return fail();
    }
    DataSpec *d = nullptr;
    if (docontainsfile(x, name, path, type, typelist, count, true, &d) == QERR_NONE && d) {
        if (!local)
            return answer(d->local);
        // The item's answer must suit the request. A global item does not satisfy a caller who
        // asked for the local version, nor a local item one who asked for the global; the search
        // then goes on below.
        if (d->local != (wants_global ? 1 : 0))
            return answer(d->local);
    }
    // The item's spelling is kept for the remaining searches, even if its own location was not
    // accepted.
    if (d)
        std::strcpy(name, d->name->name);
    if ((!typelist || count <= 0) && doresolvefile(x, name, path, true, type) == QERR_NONE)
        return answer(1);
    if (resolvefile_extended(x, name, path, typelist, count) == QERR_NONE)
        return answer_typed(1);
    if (local)
        *local = 0;
    // Skipped when the global search already ran at the front.
    if (!global_ran && global_search(name, path, type, typelist, count, flags) == QERR_NONE)
        return answer(0);
    if (locatefile_defaultsearchpath(name, path, type, typelist, count) == QERR_NONE)
        return answer(1);
    return fail();
}

} // namespace qor::project
