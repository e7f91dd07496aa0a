/*
** files/translation/translation_paths.cpp
** A language folder's own help, content, documentation, tours, extras and
** interface files taking the place of the installation's on the search
** path, so that what the interface opens by name is the translated copy.
*/
#include "files/translation/translation.h"
#include "files/translation/translation_internal.h"
#include "files/paths/paths_hooks.h"

#include "qor/fileformat.h"
#include "qor/path.h"
#include "qor/pathlist.h"

#include <string>
#include <vector>

namespace qor {
namespace {

constexpr int kDeepest = 32; // folders nested deeper are left alone

// Collects the names first and closes the folder before returning, so callers can recurse without
// holding a folder open at each level. A folder that can't be opened gives an empty list, the same
// as an empty one.
std::vector<std::string> entries(int16_t folder, bool folders) {
    std::vector<std::string> out;
    t_folder_iterator *it = path_openfolder(folder);
    if (!it)
        return out;
    uint32_t type = 0;
    char name[PATH_FILENAME_MAX];
    // One comparison serves both uses: with `folders` true only folders pass, with false
    // everything else does.
    while (path_foldernextfile(it, &type, name, 0))
        if ((type == FILETYPE_FOLDER) == folders)
            out.emplace_back(name);
    path_closefolder(it);
    return out;
}

// 0 stands for "no such folder", and a `folder` of 0 gives 0 again, so a missing parent can be
// passed down without a check.
int16_t subfolder(int16_t folder, const char *name) {
    int16_t found = 0;
    if (!folder || path_getpath(folder, name, &found) != QERR_NONE)
        return 0;
    return found;
}

// Each subfolder of the language's folder replaces the installation's of
// the same name, and so on down.
void substitute(TranslationState &s, int16_t mine, int16_t theirs, int depth) {
    // Callers start at depth 0, so a call at depth 32 still works and one at 33 returns.
    if (depth > kDeepest)
        return;
    for (const std::string &name : entries(mine, true)) {
        const int16_t ours = subfolder(mine, name.c_str());
        if (!ours)
            continue;
        // When the installation has no counterpart, `old` is 0: nothing is removed, ours is still
        // added, and the levels below also get 0.
        const int16_t old = subfolder(theirs, name.c_str());
        s.substituted.push_back(ours);
        if (old)
            path_remove(path_searchlist(), old, 1);
        path_build(path_searchlist(), ours, 1);
        substitute(s, ours, old, depth + 1);
    }
}

int16_t installed(const char *name) {
    int16_t folder = 0;
    return path_sysnameinpath(name, &folder) == QERR_NONE ? folder : 0;
}

// The whole folder in place of the installation's; the language's own.
int16_t replace_whole(int16_t language, const char *name, int16_t *removed) {
    const int16_t mine = subfolder(language, name);
    if (!mine)
        return 0;
    const int16_t theirs = installed(name);
    // The search may already find the language's own folder, which must not be taken for the
    // installation's and removed.
    if (theirs && theirs != mine)
        path_remove(path_searchlist(), theirs, 1);
    path_build(path_searchlist(), mine, 1);
    if (removed)
        *removed = theirs;
    return mine;
}

void collect_files(TranslationState &s, int16_t folder, int depth) {
    if (depth > kDeepest)
        return;
    for (const std::string &name : entries(folder, false))
        s.interface_files.insert(name);
    for (const std::string &name : entries(folder, true))
        if (const int16_t inner = subfolder(folder, name.c_str()))
            collect_files(s, inner, depth + 1);
}

} // namespace

int16_t translation_extraspath() { return translation_state().extras; }

} // namespace qor

using namespace qor;

extern "C" {

void translation_initpaths() {
    TranslationState &s = translation_state();
    if (!s.active)
        return;
    const int16_t language = s.active->path;
    // The hook is optional, and an unnamed language is passed as an empty string.
    if (auto packages = paths_hooks().packages_settranslation)
        packages(s.active->name ? s.active->name->name : "", language);
    // Only the subfolders are substituted here; the top folders themselves stay as they are on the
    // search path.
    for (const char *name : {"help", "content"})
        if (const int16_t mine = subfolder(language, name))
            substitute(s, mine, installed(name), 0);
    s.docs_added = replace_whole(language, "docs", &s.docs_removed);
    for (const char *name : {"tours", "extras"}) {
        const int16_t mine = subfolder(language, name);
        if (!mine)
            continue;
        // Looked up before replace_whole changes the search path, since afterwards the name could
        // find the language's folder. If it already does, 0 is passed so that substitute removes
        // none of the language's own subfolders.
        const int16_t theirs = installed(name);
        substitute(s, mine, theirs == mine ? 0 : theirs, 0);
        replace_whole(language, name, nullptr);
        if (std::string(name) == "extras")
            s.extras = mine;
    }
    if (const int16_t mine = subfolder(language, "interfaces")) {
        s.interfaces = mine;
        collect_files(s, mine, 0);
    }
}

qerr translation_getinterfacepath(const char *name, int16_t *path) {
    if (!name || !path)
        return QERR_GENERIC;
    const TranslationState &s = translation_state();
    // A name collected from the language's interfaces wins; any other falls through to the search
    // path, whose error is returned as it is.
    if (s.interfaces && s.interface_files.count(name)) {
        *path = s.interfaces;
        return QERR_NONE;
    }
    return path_sysnameinpath("interfaces", path);
}

} // extern "C"
