/*
** styles/library/style_library.cpp
** Reading the style files at start-up: the installation's "styles"
** (its "greenroom" into the second factory table), every package's
** "styles", then the user's library folder, listed first and read again
** last so that its styles win; moving files from the library's old place;
** deleting a library file by style name.
*/
#include "styles/library/style_library.h"

#include "patcher/prototypes/prototypes_hooks.h"
#include "styles/defaults/defaults_store.h"
#include "styles/inheritance/style_record.h"

#include "qor/dictionaryfile.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/pathlist.h"
#include "qor/post.h"
#include "qor/preferences.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Fills the style tables from disk and looks after the user's library folder. A folder walk reads
// each style file into a dictionary, turns it into a style and stores it under the style's own
// name, where a later reading replaces an earlier one, so the order of the folders decides which
// of two namesakes stays. Restoring reads the factory folder into the factory table, then the
// other folders into the library table. Restoring and file deletion both run style_fixup before
// they touch the library folder, so that files from the old place are already in it.
constexpr uint32_t kFolder = FOURCC('f', 'o', 'l', 'd');
constexpr int kDepthLimit = 16;

// Files of a folder are stored before its subfolders are entered, so a style deeper down replaces
// a namesake above it. Subfolders wait in a list until the iterator is closed, which keeps one
// folder open at a time however deep the walk goes. The starting folder has depth 0 and folders
// down to depth 15 are opened; at 16 the walk turns back, which also ends a cycle of folders.
void load_folder(int16_t path, bool factory, bool factory2, int depth) {
    t_folder_iterator *it = depth < kDepthLimit ? path_openfolder(path) : nullptr;
    if (!it)
        return;
    char name[PATH_FILENAME_MAX];
    uint32_t type = 0;
    std::vector<std::pair<int16_t, bool>> folders;
    while (path_foldernextfile(it, &type, name, 0)) {
        if (!std::strstr(name, ".qorstyle")) {
            int16_t sub = 0;
            if (type == kFolder && preferences_subpath(name, path, 0, &sub) == QERR_NONE && sub)
                folders.push_back({sub, std::strcmp(name, "greenroom") == 0});
            continue;
        }
        dictionary *d = nullptr;
        if (dictionary_read(name, path, &d) != QERR_NONE || !d)
            continue;
        t_style *s = style_fromdictionary(d);
        object_free(d);
        if (!s)
            continue;
        hashtab *table = factory ? qor::style_factory_table(factory2) : style_gethashtab(nullptr, 0);
        void *old = nullptr;
        // The old namesake leaves the table before it is freed, so that the table does not keep a
        // pointer to a freed style.
        if (table && hashtab_lookup(table, s->name, &old) == QERR_NONE && old && old != s) {
            hashtab_chuckkey(table, s->name);
            object_free(old);
        }
        // A stored style belongs to the table; without a table, or when storing fails, it is still
        // ours to free.
        if (!table || hashtab_store(table, s->name, s) != QERR_NONE)
            object_free(s);
    }
    path_closefolder(it);
    for (auto [sub, greenroom] : folders)
        load_folder(sub, factory, greenroom, depth + 1);
}

// Whether the folder holds no file, at any depth.
bool holds_no_file(int16_t path, int depth = 0) {
    // A folder that cannot be opened, or that lies past the depth limit, counts as holding a file,
    // so a doubtful folder is kept rather than deleted.
    t_folder_iterator *it = depth < kDepthLimit ? path_openfolder(path) : nullptr;
    if (!it)
        return false;
    bool empty = true;
    char name[PATH_FILENAME_MAX];
    uint32_t type = 0;
    while (empty && path_foldernextfile(it, &type, name, 0)) {
        int16_t sub = 0;
        empty = type == kFolder && preferences_subpath(name, path, 0, &sub) == QERR_NONE &&
                holds_no_file(sub, depth + 1);
    }
    path_closefolder(it);
    return empty;
}

} // namespace

extern "C" {

void style_loadstylesfromfolder(int16_t path, qlong factory, qlong factory2) {
    qor::style_tables_init();
    load_folder(path, factory != 0, factory2 != 0, 0);
}

int16_t style_prefslibrarypath(void) {
    int16_t prefs = 0, styles = 0;
    if (preferences_path(nullptr, 1, &prefs) != QERR_NONE || !prefs)
        return 0;
    return preferences_subpath("styles", prefs, 1, &styles) == QERR_NONE ? styles : 0;
}

// Does nothing unless Packages, Qor and styles exist one inside the other under the shared folder.
// Once the old folder is gone a further call returns early, so callers can run it each time they
// need the library.
void style_fixup(int16_t destination) {
    const int16_t shared = path_systemqorfolder();
    int16_t packages = 0, qor = 0, old = 0;
    if (!shared || !destination || preferences_subpath("Packages", shared, 0, &packages) ||
        preferences_subpath("Qor", packages, 0, &qor) ||
        preferences_subpath("styles", qor, 0, &old))
        return;
    if (t_folder_iterator *it = path_openfolder(old)) {
        char name[PATH_FILENAME_MAX];
        uint32_t type = 0;
        // The names are gathered first, because moving files while the iterator runs would change
        // the folder it is reading.
        std::vector<std::string> files;
        while (path_foldernextfile(it, &type, name, 0))
            if (type != kFolder)
                files.emplace_back(name);
        path_closefolder(it);
        for (const std::string &file : files)
            path_movefile(old, file.c_str(), destination, file.c_str());
    }
    path_deletefolder(qor, "styles");
    if (holds_no_file(qor))
        path_deletefolder(packages, "Qor");
}

void style_removelibraryfile(symbol *name) {
    if (!name)
        return;
    if (!qor::defaults_single_component(name->name)) {
        error("style %s: a library style name holds no folder separators or \"..\"", name->name);
        return;
    }
    const int16_t library = style_prefslibrarypath();
    if (!library)
        return;
    // A file still in the old place is moved into the library first; otherwise the deletion below
    // would miss it. The style already in the table is not touched here.
    style_fixup(library);
    char file[512];
    std::snprintf(file, sizeof file, "%s.qorstyle", name->name);
    if (const qerr err = path_deletefile(file, library); err != QERR_NONE)
        error("error %d deleting style %s", int(err), name->name);
}

void style_restorelibrary(void) {
    int16_t factory = 0;
    if (path_sysnameinpath("styles", &factory) == QERR_NONE && factory)
        style_loadstylesfromfolder(factory, 1, 0);
    std::vector<int16_t> folders;
    int16_t *paths = nullptr;
    qlong count = 0;
    if (auto make = qor::prototypes_hooks().createsubpathlist)
        count = make("styles", 0, &paths);
    folders.assign(paths, paths + count);
    if (paths)
        sysmem_freeptr(paths);
    const int16_t library = style_prefslibrarypath();
    if (library) {
        style_fixup(library);
        // With package folders A and B the list becomes library, A, B, and the library is read
        // once more at the end: a package style may replace the user's namesake on the way, but
        // the last reading puts the user's back.
        folders.insert(folders.begin(), library);
    }
    for (int16_t folder : folders)
        style_loadstylesfromfolder(folder, 0, 0);
    if (library)
        style_loadstylesfromfolder(library, 0, 0);
}

} // extern "C"
