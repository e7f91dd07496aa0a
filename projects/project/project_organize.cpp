/*
** projects/project/project_organize.cpp
** Keeping a project folder sorted: every file goes into its category's
** folder (clashes aside into a dated duplicates folder), emptied category
** folders go, and the project follows its folders and items' files on
** disk through file watchers, whose changes arrive as "filechanged".
*/
#include "projects/project/project_internal.h"

#include "files/formats/filekind_internal.h"

#include "qor/attr.h"
#include "qor/dictionary.h"
#include "qor/filekind.h"
#include "qor/filewatcher.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/qelem.h"
#include "qor/symbol.h"
#include "qor/sysfile.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace qor::project {
namespace {

// The project folder itself first, then the category folders in the
// order they are watched; "externals" holds no files that change.
const char *const kWatched[6] = {"", "patchers", "media", "data", "code", "other"};

// One planned step of a pass. Plans are gathered while a folder is read and carried out only once
// its listing is done. The name is a copy, and folder is the one that holds the entry, not the one
// it is bound for.
struct Move {
    std::string name;
    int16_t folder;
    symbol *category; // null for a folder
    bool is_folder;
};

bool skipped_file(const char *name) {
    // Names left where they are, whatever their kind. The first three tests look at the start or
    // the whole name, the last two find their text anywhere in it, so kit.qdev.txt is skipped as
    // well. Case counts in all of them.
    return name[0] == '.' || std::strcmp(name, "openactions.txt") == 0 ||
           std::strcmp(name, "package.json") == 0 || std::strstr(name, ".qdev") ||
           std::strstr(name, ".qorproj");
}

bool folder_is_empty(int16_t folder) {
    t_folder_iterator *it = path_openfolder(folder);
    // A folder that cannot be opened counts as not empty, which keeps it from being deleted.
    if (!it)
        return false;
    char name[PATH_FILENAME_MAX];
    uint32_t type = 0;
    const bool empty = !path_foldernextfile(it, &type, name, 0);
    path_closefolder(it);
    return empty;
}

// Two files of one size are the same file only when every byte agrees:
// a date and a size can match by chance, and the loser would be lost.
bool same_bytes(int16_t a_folder, const char *a_name, int16_t b_folder, const char *b_name) {
    char a_path[PATH_CHARS_MAX], b_path[PATH_CHARS_MAX];
    if (path_toabsolutesystempath(a_folder, a_name, a_path) != QERR_NONE ||
        path_toabsolutesystempath(b_folder, b_name, b_path) != QERR_NONE)
        return false;
    // The second file is opened only when the first one was. If either fails, same starts out
    // false and the loop never runs, so an unreadable file is never taken for a duplicate.
    std::FILE *a = std::fopen(a_path, "rb");
    std::FILE *b = a ? std::fopen(b_path, "rb") : nullptr;
    bool same = a && b;
    char ab[16384], bb[16384];
    while (same) {
        const size_t na = std::fread(ab, 1, sizeof ab, a);
        const size_t nb = std::fread(bb, 1, sizeof bb, b);
        // The counts are compared first, so memcmp looks only at bytes both reads filled. Two
        // equal files of 20000 bytes give 16384, then 3616, then 0 on both sides, and the 0 ends
        // the loop with same still true.
        if (na != nb || std::memcmp(ab, bb, na) != 0)
            same = false;
        else if (na == 0)
            break;
    }
    if (a)
        std::fclose(a);
    if (b)
        std::fclose(b);
    return same;
}

// The cheap tests on date and size come first and the bytes are read only when both agree. Any
// failed query answers false, since a true answer lets move_file delete one copy. Equal contents
// under different dates are therefore not merged.
bool identical(int16_t a_folder, const char *name, int16_t b_folder) {
    uint64_t da = 0, db = 0, sa = 0, sb = 0;
    if (path_getfilemoddate(name, a_folder, &da) != QERR_NONE ||
        path_getfilemoddate(name, b_folder, &db) != QERR_NONE ||
        path_getfilesize(name, a_folder, &sa) != QERR_NONE ||
        path_getfilesize(name, b_folder, &sb) != QERR_NONE)
        return false;
    return da == db && sa == sb && same_bytes(a_folder, name, b_folder, name);
}

// Parks a root file whose name is taken in its category folder under duplicates/<stamp>/. The
// steps are chained, so a failure leaves the file where it was and only reports it.
void move_aside(ProjectRecord *x, const Move &m, const char *duplicates) {
    int16_t outer = 0, inner = 0;
    if (path_createfolder(x->folder, "duplicates", &outer) != QERR_NONE ||
        path_createfolder(outer, duplicates, &inner) != QERR_NONE ||
        path_movefile(m.folder, m.name.c_str(), inner, nullptr) != QERR_NONE) {
        object_error(&x->ob, "could not move %s into duplicates", m.name.c_str());
        return;
    }
    object_warn(&x->ob,
                "Multiple files named %s were found in the project folder. The copy in the root "
                "was disabled to %s.",
                m.name.c_str(), duplicates);
}

// Carries out one planned file move and then brings the item of that name, if there is one, in
// line with where the file ended up. A name clash has three outcomes: an identical copy is
// deleted, a differing one from the project root is set aside, and one from any other folder is
// only reported and stays.
void move_file(ProjectRecord *x, const Move &m, const char *duplicates) {
    const char *name = m.name.c_str();
    DataSpec *d = item_find_anycase(x, name);
    // The item's watcher goes before its file is touched, so the move is not reported back as a
    // change. The call at the end of this method sets up a new one.
    if (d && d->watcher) {
        object_free(d->watcher);
        d->watcher = nullptr;
    }
    int16_t target = 0;
    if (path_createfolder(x->folder, m.category->name, &target) != QERR_NONE) {
        object_error(&x->ob, "could not make the folder %s", m.category->name);
        return;
    }
    // The target must be looked at before moving, because the file already there is the one that
    // is kept.
    if (path_exists(target, name)) {
        if (identical(m.folder, name, target)) {
            object_warn(&x->ob,
                        "Multiple identical files named %s were found in the project folder. "
                        "Merged to %s.",
                        name, m.category->name);
            path_deletefile(name, m.folder);
        } else if (m.folder == x->folder) {
            move_aside(x, m, duplicates);
        } else {
            object_bug(&x->ob,
                       "Multiple files named %s were found in the project folder (this one in "
                       "%s). Please remove or rename any unused copies.",
                       name, m.category->name);
        }
    } else if (path_movefile(m.folder, name, target, nullptr) != QERR_NONE) {
        object_error(&x->ob, "could not move %s into %s", name, m.category->name);
        // After a failed move the file is still in its old folder, so the item is checked and
        // watched there.
        target = m.folder;
    }
    if (d) {
        // A stored folder that names the place just left is forgotten.
        if (d->folder == m.folder)
            d->folder = 0;
        const bool there = path_exists(target, name);
        // A missing item whose file came is found from now on.
        if (there)
            d->missing = 0;
        // Passing 0 makes the callee search for the file itself.
        project_watch_dataspec_forfile(x, d, there ? target : 0);
    }
}

} // namespace

std::vector<FolderEntry> folder_entries(int16_t folder) {
    std::vector<FolderEntry> entries;
    t_folder_iterator *it = path_openfolder(folder);
    // A folder that cannot be opened gives the same empty list as one without entries; callers
    // that need the difference must ask folder_is_empty.
    if (!it)
        return entries;
    char name[PATH_FILENAME_MAX];
    uint32_t type = 0;
    while (path_foldernextfile(it, &type, name, 0))
        entries.push_back({name, type});
    path_closefolder(it);
    return entries;
}

// Works depth first: each subfolder is finished before this folder's own plan is carried out. The
// result says whether the folder is empty afterwards, which lets the caller plan its removal;
// moved is only ever raised, never cleared.
bool project_do_organize(ProjectRecord *x, int16_t folder, const char *foldername, bool &moved,
                         const char *duplicates, bool full, int depth) {
    // False here means not known to be empty, so a folder the pass does not enter is not removed
    // either. The depth limit ends the descent in folders that lead back into themselves.
    if ((!full && !has_path(x)) || depth > 64)
        return false;
    // The empty name puts the folder itself to the test. Its own .qorignore is seen here, because
    // the check made from the parent looks for that marker in the parent.
    if (folder_filtered(folder, "", true, x))
        return false;
    std::vector<Move> moves;
    // The listing is complete before any file moves, so the moves cannot disturb the iteration.
    const std::vector<FolderEntry> entries = folder_entries(folder);
    for (const FolderEntry &e : entries) {
        const std::string &entry = e.name;
        const uint32_t entry_type = e.type;
        const char *n = entry.c_str();
        const bool is_folder = e.is_folder();
        if (is_folder) {
            if (std::strcmp(n, "_ConsolidateTemp") == 0 || folder_filtered(folder, n, true, x))
                continue;
            int16_t sub = 0;
            if (path_getpath(folder, n, &sub) != QERR_NONE)
                continue;
            bool inner = false;
            const bool empty = project_do_organize(x, sub, n, inner, duplicates, full, depth + 1);
            moved = moved || inner;
            // Only folders with a category's name are removed when empty, in whatever case they
            // are written; other empty folders stay.
            if (empty && category_named(fold(n).c_str()) >= 0)
                moves.push_back({entry, folder, nullptr, true});
            continue;
        }
        if (skipped_file(n))
            continue;
        // An item's kind is the one the project files it under; the format
        // table may know its suffix only as something more general.
        DataSpec *item = item_find_anycase(x, n);
        // A pass that is not full touches only files that are items of the project; a full one
        // sorts every file whose kind has a category.
        if (!full && !item)
            continue;
        // The listing already told the type: the kind needs no second look
        // at the disk.
        symbol *kind = item ? item->kind : nullptr;
        if (!kind && (filekind_getname_fromfilename(n, entry_type, &kind) != QERR_NONE || !kind))
            continue;
        const int c = category_of(kind);
        if (c < 0)
            continue;
        symbol *category = categories()[size_t(c)].name;
        // Only the name of the folder directly around the file is compared. A media file in
        // media/drums meets "drums" and is planned to move up into media.
        if (std::strcmp(category->name, foldername) != 0)
            moves.push_back({entry, folder, category, false});
    }
    // A plan counts as a change before it is tried, so the path cache is rebuilt even when a step
    // fails.
    if (!moves.empty())
        moved = true;
    for (const Move &m : moves) {
        if (m.is_folder) {
            int16_t sub = 0;
            // Emptiness is asked again because an earlier move in this loop may have put a file
            // into the folder, and because an unreadable folder was listed as empty.
            if (path_getpath(m.folder, m.name.c_str(), &sub) == QERR_NONE && folder_is_empty(sub))
                path_deletefolder(m.folder, m.name.c_str());
        } else {
            move_file(x, m, duplicates);
        }
    }
    // With no moves the listing still holds and spares a second look at the disk.
    return moves.empty() ? entries.empty() : folder_is_empty(folder);
}

// Runs one whole pass from the project folder down. True means that something was planned and the
// path cache has been rebuilt; false leaves the cache as it was. A pass that is not full does
// nothing while patchers of the project are open.
bool project_organize(ProjectRecord *x, bool full) {
    if (!has_path(x) || (!full && x->openpatchers > 0))
        return false;
    // The watchers rest during the pass, so that its own moves do not come back as changes and
    // start another one.
    project_filewatchers_stop(x);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char duplicates[64];
    // One stamp serves the whole pass, so all its clashes land in one folder. The text takes 11
    // characters for the prefix and 19 for the time, well within the 64. Its start is one that
    // folder_filtered refuses, which keeps later passes out of the folder.
    std::snprintf(duplicates, sizeof duplicates, "duplicates_%.4u-%.2u-%.2u_%.2u-%.2u-%.2u",
                  unsigned(local.tm_year + 1900), unsigned(local.tm_mon + 1),
                  unsigned(local.tm_mday), unsigned(local.tm_hour), unsigned(local.tm_min),
                  unsigned(local.tm_sec));
    bool moved = false;
    project_do_organize(x, x->folder, x->name->name, moved, duplicates, full, 0);
    x->organizepasses++;
    if (moved)
        pathcache_rebuild(x);
    project_filewatchers_start(x);
    return moved;
}

void project_organize_setup(ProjectRecord *x, bool full) {
    if (!x->cache)
        return;
    if (x->autoorganize)
        project_organize(x, full);
    else
        project_filewatchers_free(x);
}

// Brings the six watchers in line with the folders that exist now. It can be called repeatedly: a
// watcher that already runs is left alone and a stopped one is started again.
void project_filewatchers_start(ProjectRecord *x) {
    if (!x->autoorganize || x->freeing || !has_path(x))
        return;
    for (int i = 0; i < 6; i++) {
        // A reference, so that making or clearing the watcher changes the record's own entry.
        // Entry i belongs to kWatched[i].
        object *&w = x->watchers[i];
        const char *name = kWatched[i];
        const bool exists = !name[0] || path_namesfolder(x->folder, name, 0);
        if (!exists) {
            if (w)
                object_free(w);
            w = nullptr;
            continue;
        }
        if (!w)
            w = filewatcher_new(&x->ob, x->folder, name);
        if (w && !object_attr_getlong(w, gensym("started")))
            filewatcher_start(w);
    }
}

// Stops the watchers but keeps the objects for the next project_filewatchers_start;
// project_filewatchers_free is the one that gives them up.
void project_filewatchers_stop(ProjectRecord *x) {
    for (object *w : x->watchers)
        if (w)
            filewatcher_stop(w);
}

void project_filewatchers_free(ProjectRecord *x) {
    for (object *&w : x->watchers)
        if (w) {
            object_free(w);
            w = nullptr;
        }
}

// Gives an item its own watcher, or takes it away when none is due. Folder 0 means the place is
// not known and is searched for, unless the item is marked missing.
void project_watch_dataspec_forfile(ProjectRecord *x, DataSpec *d, int16_t folder) {
    if (x->freeing)
        return;
    if (!folder) {
        char name[PATH_CHARS_MAX];
        int16_t found = 0;
        qlong local = 0;
        if (!d->missing && project_locate_dataspec(x, d, name, &found, &local) == QERR_NONE)
            folder = found;
    }
    if (d->watcher) {
        // A watcher already on this folder is kept as it is.
        if (folder && object_attr_getlong(d->watcher, gensym("path")) == folder)
            return;
        object_free(d->watcher);
        d->watcher = nullptr;
    }
    // Only negative folder ids are watched. This leaves out 0, for a file not found, and
    // kDeviceFolder, which is positive.
    if (d->missing || folder >= 0 || is_own_item(x, d) || d->devicepatcher)
        return;
    d->watcher = filewatcher_new(&x->ob, folder, d->name->name);
    // A watcher that does not start is not kept, so a set pointer stands for one whose start
    // succeeded.
    if (d->watcher && filewatcher_start(d->watcher) != QERR_NONE) {
        object_free(d->watcher);
        d->watcher = nullptr;
    }
}

void *project_filechanged(ProjectRecord *x, const char *name, void *) {
    if (x->freeing)
        return nullptr;
    // A name means that one item's file changed; without a name it is one of the project's
    // folders. A name that is no item of the project is ignored.
    if (name && name[0]) {
        DataSpec *d = item_find_anycase(x, name);
        if (!d)
            return nullptr;
        symbol *item = d->name;
        char located[PATH_CHARS_MAX];
        int16_t folder = 0;
        qlong local = 0;
        // A file that cannot be located is still announced, with folder 0.
        if (project_locate_dataspec(x, d, located, &folder, &local) != QERR_NONE)
            folder = 0;
        remove_from_parents(x, item);
        notify_clients(x, "modified", item->name, folder);
        qelem_set(x->update);
        return nullptr;
    }
    // When the pass moved something it has already rebuilt the cache and restarted the watchers.
    // Otherwise, as when patchers are open, the same is done below without sorting.
    if (x->autoorganize && project_organize(x, false))
        return nullptr;
    project_filewatchers_stop(x);
    pathcache_rebuild(x);
    project_filewatchers_start(x);
    return nullptr;
}

} // namespace qor::project
