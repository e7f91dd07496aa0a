/*
** files/search/locate_extended.cpp
** The main search for a file named without a folder, in its fixed order:
** the collective being loaded, the current project, the name as a full
** path name, the open collectives, the folder of the patcher being
** loaded, the default path, the search-path cache and, only when asked
** for, the search list folder by folder. A collective's provisional
** answer is kept until every later step has failed.
*/
#include "core/objects/patcher_hooks.h"
#include "files/paths/path_internal.h"
#include "files/paths/paths_hooks.h"
#include "files/search/locate_hooks.h"
#include "files/search/locate_internal.h"
#include "files/search/path_cache.h"
#include "files/search/search_internal.h"
#include "qor/eventcontext.h"
#include "qor/fileformat.h"
#include "qor/locatefile.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/symbol.h"
#include "qor/post.h"

#include <cstring>
#include <functional>

using namespace qor;

namespace {

// Finds a file by trying one source after another until one gives a firm answer. The public entry
// points put the project, and in one case the collective being loaded, in front of
// locatefile_extended_flags_internal, which runs the remaining steps. The name is input and output
// at once: a hit may add a suffix to it, and a miss in the internal search puts back the name it
// was given. The record below keeps a collective's first answer marked as provisional, to be used
// when no later step does better or when only collectives count.
struct Provisional {
    bool found = false;
    char name[PATH_CHARS_MAX];
    int16_t path = 0;
    uint32_t type = 0;
};

// The open collectives; 0 for a firm answer, with a provisional one kept.
bool collectives_answer(qerr (*search)(char *, int16_t *, uint32_t *, const uint32_t *, int16_t,
                                       qlong *),
                        char *name, int16_t *path, uint32_t *type, const uint32_t *typelist,
                        int16_t count, Provisional &provisional) {
    // The search works on a copy, so a miss or a provisional hit leaves the caller's name, path
    // and type untouched for the next step.
    char trial[PATH_CHARS_MAX];
    std::strcpy(trial, name);
    int16_t where = 0;
    uint32_t what = 0;
    qlong later = 0;
    if (search(trial, &where, &what, typelist, count, &later) != 0)
        return false;
    if (!later) {
        std::strcpy(name, trial);
        *path = where;
        *type = what;
        return true;
    }
    // This function runs first for the exact name and then for its suffix variants. Keeping only
    // the first provisional answer lets the exact name win.
    if (!provisional.found) {
        provisional.found = true;
        std::strcpy(provisional.name, trial);
        provisional.path = where;
        provisional.type = what;
    }
    return false;
}

// Has the same signature as path_xpcollextendedsearch, so collectives_answer can take either.
// Without a hook the search counts as a miss.
qerr hooked_filesearch(char *name, int16_t *path, uint32_t *type, const uint32_t *typelist,
                       int16_t count, qlong *provisional) {
    auto search = locate_hooks().collective_filesearch;
    return search ? search(name, path, type, typelist, count, provisional) : qerr(QERR_GENERIC);
}

// The folder of the top-level patcher that the innermost context able to
// name one is working for; 0 when none.
int16_t loading_patcher_folder() {
    static symbol *const patcher_class = gensym("jpatcher");
    static symbol *const patcher_key = gensym("#P");
    // Goes from the innermost context outward, passing over those whose object is gone or leads to
    // no patcher.
    for (const eventcontext *c = eventcontext_get(); c; c = c->previous) {
        auto *x = static_cast<object *>(c->object);
        if (!x || object_isnogood(x))
            continue;
        object *patcher = x;
        if (object_classname(x) != patcher_class) {
            void *holder = nullptr;
            // An object that is not itself a patcher names the one it belongs to under "#P" in its
            // obex.
            if (object_obex_lookup(x, patcher_key, &holder) != 0 || !holder)
                continue;
            patcher = static_cast<object *>(holder);
        }
        if (auto top = patcher_hooks().top_patcher)
            patcher = top(patcher);
        if (!patcher)
            continue;
        auto folder = locate_hooks().patcher_folder;
        // The first patcher found decides, even when its folder is 0; contexts further out are not
        // asked.
        return folder ? folder(patcher) : 0;
    }
    return 0;
}

// Borrows the default path: the patcher's folder is made the default, the ordinary default search
// runs, and the default is changed back afterwards. No return may be added between the search and
// that last step.
bool in_patcher_folder(char *name, int16_t *path, uint32_t *type, const uint32_t *typelist,
                       int16_t count) {
    const int16_t folder = loading_patcher_folder();
    const int16_t previous = path_getdefault();
    // When the folder already is the default, the default-path search that follows covers it.
    if (!folder || folder == previous)
        return false;
    // Read before path_setdefault changes the list, because putting the old default back needs its
    // subfolder setting.
    const t_pathlink *head = *path_defaultlist();
    const qlong subfolders = head ? head->recursive : 0;
    path_setdefault(folder, 0);
    if (path_getdefault() != folder)
        return false; // refused while starting up or inside a project
    const bool found = path_locatefile_defaultsearchpath(name, path, type, typelist, count) == 0;
    if (previous < 0)
        path_setdefault(previous, subfolders);
    else
        path_cleardefault();
    return found;
}

// The exact name is tried on the whole list before any suffix variant, so an exact hit in the last
// folder beats a variant in the first. Without a type list there are no variants.
bool in_list_with_variants(t_pathlink *list, char *name, int16_t *path, uint32_t *type,
                           const uint32_t *typelist, int16_t count) {
    if (path_searchfilelist(list, name, path, type, typelist, 0, count, 1) == 0)
        return true;
    return count > 0 && path_pathlistextendedsearch(list, name, path, type, typelist, count) == 0;
}

// Returns true when a project was asked, whether or not it found the file; the verdict is in
// answer. False means that there is no project or no hook, and answer is then left alone.
bool project_answers(char *name, int16_t *path, uint32_t *type, const uint32_t *typelist,
                     int16_t count, qlong flags, qerr &answer) {
    auto current = paths_hooks().event_getproject;
    auto locate = locate_hooks().project_locatefile;
    void *project = current ? current(nullptr) : nullptr;
    if (!project || !locate)
        return false;
    answer = locate(project, name, path, type, typelist, count, flags) == 0 ? QERR_NONE
                                                                             : QERR_GENERIC;
    return true;
}

} // namespace

namespace qor {

bool locate_exclusive() {
    auto exclusive = locate_hooks().collective_exclusive;
    return exclusive && exclusive();
}

// When there is no default list, the default folder is presented as a list of one, built in the
// caller's variable. That variable must outlive any use of the returned pointer. Null means that
// there is no default folder either.
t_pathlink *locate_defaultlist(t_pathlink &alone) {
    if (t_pathlink *list = *path_defaultlist())
        return list;
    alone = t_pathlink{};
    alone.id = alone.root = path_getdefault();
    return alone.id ? &alone : nullptr;
}

// A name without a suffix of the type list is tried with each suffix its
// types allow, in list order; the first trial `found` accepts renames it.
qerr locate_suffixvariants(char *name, const uint32_t *typelist, int16_t count,
                           const std::function<bool(const char *)> &found) {
    char suffix[FILEFORMAT_SUFFIX_MAX];
    fileformat_typesuffix(name, suffix, typelist, count);
    // The name already ends in a suffix that belongs to the type list, so nothing is added to it.
    if (suffix[0])
        return 1;
    const size_t length = std::strlen(name);
    for (int16_t i = 0; i < count; ++i) {
        symbol *suffixes[FILEFORMAT_TYPE_SUFFIXES_MAX];
        qlong n = 0;
        fileformat_typetosuffix(typelist[i], suffixes, &n);
        for (qlong k = 0; k < n && k < FILEFORMAT_TYPE_SUFFIXES_MAX; ++k) {
            // A suffix that would make the name too long is passed over and the next one is tried.
            // The suffix is joined directly to the name, so its symbol must bring its own dot.
            if (!fileformat_subok(suffixes[k]) ||
                length + std::strlen(suffixes[k]->name) >= PATH_FILENAME_MAX)
                continue;
            char trial[PATH_CHARS_MAX];
            std::strcpy(trial, name);
            std::strcat(trial, suffixes[k]->name);
            // The name is rewritten only here, so it is unchanged when no trial is accepted.
            if (found(trial)) {
                std::strcpy(name, trial);
                return QERR_NONE;
            }
        }
    }
    return 1;
}

} // namespace qor

extern "C" {

qerr path_locatefile_defaultsearchpath(char *name, int16_t *path, uint32_t *type,
                                       const uint32_t *typelist, int16_t count) {
    if (!name || !name[0])
        return QERR_GENERIC;
    // Lives on this stack frame, which lasts as long as the search that may use it.
    t_pathlink alone;
    t_pathlink *list = locate_defaultlist(alone);
    return list && in_list_with_variants(list, name, path, type, typelist, count) ? QERR_NONE
                                                                                  : QERR_GENERIC;
}

qerr path_pathlistextendedsearch(t_pathlink *list, char *name, int16_t *path, uint32_t *type,
                                 const uint32_t *typelist, int16_t count) {
    if (!name || count <= 0 || !typelist)
        return 1;
    return qor::locate_suffixvariants(name, typelist, count, [&](const char *trial) {
        // No type list is passed on: the suffix was derived from a wanted type, so the trial name
        // alone decides. The cast is sound because trial is a writable local buffer in
        // locate_suffixvariants.
        return path_searchfilelist(list, const_cast<char *>(trial), path, type, nullptr, 0, 0, 1) == 0;
    });
}

qerr path_xpcollextendedsearch(char *name, int16_t *path, uint32_t *type,
                               const uint32_t *typelist, int16_t count, qlong *provisional) {
    // Cleared before the checks, so the caller reads 0 after an early return as well.
    if (provisional)
        *provisional = 0;
    auto search = locate_hooks().collective_filesearch;
    if (!name || count <= 0 || !typelist || !search)
        return 1;
    return qor::locate_suffixvariants(name, typelist, count, [&](const char *trial) {
        qlong later = 0;
        if (search(const_cast<char *>(trial), path, type, typelist, count, &later) != 0)
            return false;
        if (provisional)
            *provisional = later;
        return true;
    });
}

qerr locatefile_extended_flags_internal(char *name, int16_t *path, uint32_t *type,
                                        const uint32_t *typelist, int16_t count, qlong flags) {
    // The name is copied into buffers of PATH_CHARS_MAX below, so a longer one is refused. Results
    // are copied back the other way, so the caller's buffer should have room for that many
    // characters too.
    if (!name || !name[0] || std::strlen(name) >= PATH_CHARS_MAX || (count > 0 && !typelist))
        return 1;
    int16_t where = 0;
    uint32_t what = 0;
    // The caller may leave out path or type; local variables then take the results, and the steps
    // below can write without checking.
    if (!path)
        path = &where;
    if (!type)
        type = &what;
    // Taken before anything can shorten or rename the name, so that fail can put it back.
    char given[PATH_CHARS_MAX];
    std::strcpy(given, name);
    auto fail = [&] {
        std::strcpy(name, given);
        return qerr(1);
    };
    qlong leading = 0;
    const bool separators = path_namehasseparators(name, &leading) != 0;
    if (separators && path_searchpathname(name, path, type, typelist, 0, count) == 0)
        return QERR_NONE;
    // A full path name is not looked for by its last component on the
    // search path: only a collective may hold it.
    bool reduced = false;
    // "Disk:/sounds/kick.wav" is cut down to "kick.wav" here, while ":kick.wav" and "./kick.wav"
    // keep their form and go through the later steps.
    if (separators && name[0] != ':' && std::strncmp(name, "./", 2) != 0 &&
        std::strncmp(name, ".\\", 2) != 0) {
        char last[PATH_FILENAME_MAX];
        path_namefrompathname(name, last);
        std::strcpy(name, last);
        reduced = true;
    }
    Provisional provisional;
    const bool collectives = !(flags & LOCATEFILE_NO_COLLECTIVES);
    if (collectives &&
        collectives_answer(hooked_filesearch, name, path, type, typelist, count, provisional))
        return QERR_NONE;
    // Going on with the shortened name could match a file of the same name in an unrelated folder.
    if (reduced)
        return fail();
    // Variants come from the types, so this step needs a type list.
    if (collectives && count > 0 &&
        collectives_answer(path_xpcollextendedsearch, name, path, type, typelist, count,
                           provisional))
        return QERR_NONE;
    auto take_provisional = [&] {
        std::strcpy(name, provisional.name);
        *path = provisional.path;
        *type = provisional.type;
        return QERR_NONE;
    };
    // The folders that could outrank a provisional answer are not searched in this mode, so it is
    // taken at once. After it only the support list is tried, and a miss here is posted as well as
    // returned.
    if ((flags & LOCATEFILE_COLLECTIVE_ONLY) || locate_exclusive()) {
        if (provisional.found)
            return take_provisional();
        if (in_list_with_variants(*path_supportlist(), name, path, type, typelist, count))
            return QERR_NONE;
        error("%s: no such file in collective", name);
        return fail();
    }
    // The flag skips the patcher's folder together with the default path, since the former is
    // searched by way of the latter.
    if (!(flags & LOCATEFILE_SKIP_DEFAULT)) {
        if (in_patcher_folder(name, path, type, typelist, count))
            return QERR_NONE;
        if (path_locatefile_defaultsearchpath(name, path, type, typelist, count) == 0)
            return QERR_NONE;
    }
    // The cache may not exist, and a miss in it is not final: the slow search and the provisional
    // answer still follow.
    if (t_pathcache_fast *cache = path_getcache())
        if (pathcache_fast_locatefile(cache, name, path, type, typelist, count) == 0)
            return QERR_NONE;
    if (locatefile_getslowsearch() &&
        in_list_with_variants(*path_searchlist(), name, path, type, typelist, count))
        return QERR_NONE;
    // Reached only when each step that was allowed to run has failed, so the collective's
    // provisional answer now stands.
    if (provisional.found)
        return take_provisional();
    return fail();
}

qerr locatefile_extended_flags(char *name, int16_t *path, uint32_t *type,
                               const uint32_t *typelist, int16_t count, qlong flags) {
    qerr answer = 1;
    // The project is left out when only collectives may answer. The name is tested here because
    // project_answers hands it on as it is; the internal search makes its own check.
    if (!(flags & LOCATEFILE_COLLECTIVE_ONLY) && !locate_exclusive() && name &&
        project_answers(name, path, type, typelist, count, flags, answer))
        return answer;
    return locatefile_extended_flags_internal(name, path, type, typelist, count, flags);
}

qerr locatefile_extended(char *name, int16_t *path, uint32_t *type, const uint32_t *typelist,
                         int16_t count) {
    if (!name || !name[0])
        return 1;
    // Changes the caller's buffer before any search, so each step sees the same form. After a miss
    // the name keeps this form, because the internal search takes its copy later.
    locatefile_conformname(name);
    // A miss in the collective being loaded lets the search go on, unlike a miss in the project
    // below, which ends it.
    if (auto loading = locate_hooks().collective_load_locate)
        if (loading(name, path, type, typelist, count) == 0)
            return QERR_NONE;
    qerr answer = 1;
    if (project_answers(name, path, type, typelist, count, 0, answer))
        return answer;
    return locatefile_extended_flags_internal(name, path, type, typelist, count, 0);
}

} // extern "C"
