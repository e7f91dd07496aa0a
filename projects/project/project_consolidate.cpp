/*
** projects/project/project_consolidate.cpp
** Consolidating a project (every item's file copied or moved into its
** category folder and made local) and deconsolidating it (items given
** back to the global search path), both through a "_ConsolidateTemp"
** folder that holds the project folder's entries for the run; what is
** left over goes to "_DeletedItems", never away.
*/
#include "projects/project/project_internal.h"

#include "qor/atom.h"
#include "qor/defer.h"
#include "qor/eventcontext.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/path.h"
#include "qor/pathlist.h"
#include "qor/post.h"
#include "qor/qelem.h"
#include "qor/registry.h"
#include "qor/symbol.h"

#include "patcher/patchers/patcher_record.h"

#include <cstring>
#include <string>
#include <vector>

namespace qor::project {
namespace {

// Rearranges a project's files on disk in a fixed order led by project_consolidate_inplace:
// patchers closed, entries set aside in a temporary folder, each item's file put where it belongs,
// leftovers kept, folders refreshed. Look-ups go through the path cache, so it is rebuilt after
// files have moved and before they are searched for again. The reopen mark set while closing is
// used up when the item's file has been placed, and the patcher then opens from a deferred call.
// The project's own item is skipped when files are placed.
constexpr const char *kTemp = "_ConsolidateTemp";
constexpr const char *kDeleted = "_DeletedItems";

// Runs later from the low-priority queue, so the item is looked up again by name: a DataSpec
// pointer kept until then could be stale. An item that has gone, or has a patcher again, is left
// alone.
void reopen_later(ProjectRecord *x, symbol *, short argc, atom *argv) {
    if (argc < 1 || atom_gettype(argv) != ATOM_SYM)
        return;
    DataSpec *d = item_find_anycase(x, atom_getsym(argv)->name);
    if (d && !d->patcher)
        project_open_dataspec_vis(x, d, true);
}

void reopen(ProjectRecord *x, DataSpec *d) {
    if (!d->reopen)
        return;
    // Cleared before queueing, so one closing leads to at most one reopening.
    d->reopen = 0;
    atom a;
    atom_setsym(&a, d->name);
    defer_low(x, reinterpret_cast<deferfn>(reopen_later), nullptr, 1, &a);
}

// The names are copied out first, so callers can move and delete entries of the folder while they
// loop over the result.
std::vector<std::pair<std::string, bool>> entries_of(int16_t folder) {
    std::vector<std::pair<std::string, bool>> entries;
    for (const FolderEntry &e : folder_entries(folder))
        entries.emplace_back(e.name, e.is_folder());
    return entries;
}

// The folder below `folder` (itself included) that holds the name; 0 when
// none does.
int16_t find_in_tree(int16_t folder, const char *name, int depth = 0) {
    // Only a file counts; a folder of the same name is passed over, though the search still goes
    // into it below.
    if (path_exists(folder, name) && !path_namesfolder(folder, name, 0))
        return folder;
    // Bounds the recursion should folders lead back into each other. A folder 65 levels down is
    // still checked for the name but not entered further.
    if (depth > 64)
        return 0;
    for (const auto &[entry, is_folder] : entries_of(folder)) {
        int16_t sub = 0;
        // The search goes depth first and stops at the first hit, so with two files of the same
        // name the one in the earlier branch wins, even if the other lies nearer the top.
        if (is_folder && path_getpath(folder, entry.c_str(), &sub) == QERR_NONE)
            if (int16_t found = find_in_tree(sub, name, depth + 1))
                return found;
    }
    return 0;
}

// A name that `folder` does not hold yet: the name itself, else a number
// before its suffix ("a 2.wav", "a 3.wav"), so that no leftover of an
// earlier run is overwritten.
std::string free_name(int16_t folder, const std::string &name) {
    if (!path_exists(folder, name.c_str()))
        return name;
    const size_t dot = name.rfind('.');
    // A dot in first place is no suffix: ".notes" becomes ".notes 2". Only the last dot counts, so
    // "a.tar.gz" becomes "a.tar 2.gz".
    const bool suffix = dot != std::string::npos && dot > 0;
    const std::string stem = suffix ? name.substr(0, dot) : name;
    const std::string tail = suffix ? name.substr(dot) : "";
    for (int n = 2;; n++) {
        const std::string trial = stem + " " + std::to_string(n) + tail;
        if (!path_exists(folder, trial.c_str()))
            return trial;
    }
}

bool moved_into_temp(const std::string &name, bool is_folder, ProjectRecord *x) {
    const char *n = name.c_str();
    // The temporary folder must not be moved into itself, and folders that project walks leave out
    // stay where they are.
    if (is_folder)
        return std::strcmp(n, kTemp) != 0 && !folder_filtered(x->folder, n, true, x);
    // The two suffixes are matched anywhere in the name, so "old.qorproj.txt" stays in the project
    // folder too.
    return n[0] != '.' && !std::strstr(n, ".qdev") && !std::strstr(n, ".qorproj") &&
           std::strcmp(n, "openactions.txt") != 0 && std::strcmp(n, "package.json") != 0;
}

// Whether any folder from `folder` up to the project folder is one that
// project walks leave out.
bool under_filtered_folder(ProjectRecord *x, int16_t folder) {
    // The project folder itself is not tested, only the folders between it and the file. The walk
    // also ends at a folder without a parent, or after 64 steps.
    for (int guard = 0; folder && folder != x->folder && guard < 64; guard++) {
        char name[PATH_FILENAME_MAX];
        int16_t parent = 0;
        if (path_getname(folder, name, &parent) != QERR_NONE || !parent)
            return false;
        if (folder_filtered(parent, name, true, x))
            return true;
        folder = parent;
    }
    return false;
}

// Step 1: the item patchers closed; false when one refused.
bool close_item_patchers(ProjectRecord *x) {
    bool refused = false;
    project_iterate_specs(x, [&](DataSpec *d) {
        if (d->patcher) {
            if (is_own_item(x, d)) {
                // The project's own item is not closed, only saved, and only when it is dirty and
                // has a view to receive the message.
                if (jpatcher_get_dirty(d->patcher))
                    if (object *view = jpatcher_get_firstview(d->patcher))
                        object_method(view, gensym("rawsave"));
            } else {
                object *p = d->patcher;
                // Still attached, the project hears the patcher go and
                // clears the item's patcher itself.
                object_method(p, gensym("wclose"));
                // A patcher never shown has no window to close: nobody can
                // be asked, so the project lets it go.
                if (d->patcher == p && patcher_record(p) && !jpatcher_get_firstview(p))
                    object_free(p);
                // A patcher still set after both attempts has refused to close. The caller then
                // ends the run before the temporary folder is made.
                if (d->patcher) {
                    refused = true;
                    return 2;
                }
                d->reopen = 1;
                if (x->autoorganize)
                    project_organize(x, false);
            }
            remove_from_parents(x, d->name);
        }
        // The old watcher goes before files move; project_watch_dataspec_forfile is called for the
        // item again once its place is settled.
        if (d->watcher) {
            object_free(d->watcher);
            d->watcher = nullptr;
        }
        return 0;
    });
    return !refused;
}

void empty_project_folder_into(ProjectRecord *x, int16_t temp) {
    // An entry that can't be moved is reported and stays put, and the others still go.
    // consolidate_items allows for this by also accepting files found in the project folder
    // outside temp.
    for (const auto &[entry, is_folder] : entries_of(x->folder))
        if (moved_into_temp(entry, is_folder, x) &&
            path_movefile(x->folder, entry.c_str(), temp, nullptr) != QERR_NONE)
            object_error(&x->ob, "could not move %s aside", entry.c_str());
}

void consolidate_items(ProjectRecord *x, int16_t temp) {
    // The entries have just moved into temp, so a cache from before would still name their old
    // folders.
    pathcache_rebuild(x);
    project_iterate_specs(x, [&](DataSpec *d) {
        if (is_own_item(x, d))
            return 0;
        char name[PATH_CHARS_MAX];
        int16_t found = 0;
        qlong local = d->local;
        // Items that can't be found, or whose folder ID is above zero, are left as they are;
        // project_add_file turns such IDs away as well.
        if (project_locate_dataspec(x, d, name, &found, &local) != QERR_NONE || found > 0)
            return 0;
        const int c = category_of(d->kind);
        const int16_t target = project_getpathforcategory(x, c);
        bool placed = false;
        // The temp test has to come first, because temp lies inside the project folder and would
        // match the next branch too. A file from temp is moved, so it doesn't end up among the
        // leftovers; a file from outside the project is copied, so the original stays for others
        // who use it.
        if (target && (found == temp || path_inpath(found, temp))) {
            placed = path_movefile(found, name, target, nullptr) == QERR_NONE;
        } else if (target && (found == x->folder || path_inpath(found, x->folder))) {
            if (!under_filtered_folder(x, found) && found != target)
                placed = path_copyfile(found, name, target, nullptr) == QERR_NONE;
        } else if (target) {
            placed = path_copyfile(found, name, target, nullptr) == QERR_NONE;
        }
        d->local = 1;
        d->localchanged = 0;
        d->folder = 0;
        d->missing = 0;
        if (placed) {
            project_watch_dataspec_forfile(x, d, target);
            reopen(x, d);
        }
        return 0;
    });
}

void deconsolidate_items(ProjectRecord *x, int16_t temp) {
    // The first search slot is switched off before the cache is rebuilt, so the look-ups below
    // don't find files through it. It is switched on again after the loop through the same
    // pointer, so the slot must outlive the loop.
    SearchSlot *own = x->slots->empty() ? nullptr : x->slots->front();
    if (own)
        own->enabled = 0;
    pathcache_rebuild(x);
    project_iterate_specs(x, [&](DataSpec *d) {
        if (is_own_item(x, d))
            return 0;
        const int16_t saved = path_getdefault();
        // With the application folder as default, the result doesn't depend on the folder that was
        // current before. The branches below set folder instead of returning, so that
        // path_restoredefault is reached for each item.
        path_setdefault(path_getapppath(), 0);
        char name[PATH_CHARS_MAX];
        std::strcpy(name, d->name->name);
        int16_t folder = 0;
        uint32_t type = 0;
        qlong local = 0; // the global version first
        // A hit inside temp is the project's own copy that was just set aside, not a global
        // version, so it is left to the next branch.
        if (locatefile_flags(x, name, &folder, &type, nullptr, 0, 0, &local) == QERR_NONE &&
            folder != temp && !path_inpath(folder, temp)) {
            d->local = local ? 1 : 0;
        } else if (int16_t held = find_in_tree(temp, d->name->name)) {
            const int16_t target = project_getpathforcategory(x, category_of(d->kind));
            folder = 0;
            // With no version elsewhere, the held file goes back into its category folder. It is
            // deleted from temp only after the copy succeeded; otherwise it stays there and
            // keep_leftovers deals with it.
            if (target && path_copyfile(held, d->name->name, target, nullptr) == QERR_NONE) {
                path_deletefile(d->name->name, held);
                folder = target;
            }
        } else {
            folder = 0;
        }
        path_restoredefault(saved);
        if (folder) {
            project_watch_dataspec_forfile(x, d, folder);
            reopen(x, d);
        }
        d->localchanged = 0;
        return 0;
    });
    if (own)
        own->enabled = 1;
}

bool keep_as_deleted(ProjectRecord *x, int16_t from, const std::string &entry, int16_t deleted) {
    const std::string name = free_name(deleted, entry);
    if (path_movefile(from, entry.c_str(), deleted, name.c_str()) == QERR_NONE)
        return true;
    object_error(&x->ob, "could not keep %s in %s", entry.c_str(), kDeleted);
    return false;
}

// Step 6: nothing left behind is deleted; it waits in "_DeletedItems". A
// folder's entries join it as a merge would, but a name already taken
// there gets a number instead of being passed over.
void keep_leftovers(ProjectRecord *x, int16_t temp) {
    int16_t deleted = 0;
    for (const auto &[entry, is_folder] : entries_of(temp)) {
        int16_t sub = 0;
        // A folder that can't be resolved stays in temp, which is then not empty and so is not
        // deleted at the end of the run.
        if (is_folder && path_getpath(temp, entry.c_str(), &sub) != QERR_NONE)
            continue;
        const auto inside = is_folder ? entries_of(sub) : decltype(entries_of(sub)){};
        if (is_folder && inside.empty()) {
            path_deletefolder(temp, entry.c_str());
            continue;
        }
        // Made when the first leftover turns up, so a run that leaves nothing over creates no such
        // folder.
        if (!deleted && path_createfolder(x->folder, kDeleted, &deleted) != QERR_NONE) {
            object_error(&x->ob, "could not make %s: leftovers stay in %s", kDeleted, kTemp);
            return;
        }
        if (!is_folder) {
            keep_as_deleted(x, temp, entry, deleted);
            continue;
        }
        bool all = true;
        // The call stands before "&& all", so the remaining entries are still moved after one has
        // failed; the other way round, the first failure would skip them.
        for (const auto &[name, ignored] : inside)
            all = keep_as_deleted(x, sub, name, deleted) && all;
        if (all)
            path_deletefolder(temp, entry.c_str());
    }
}

void update_folders(ProjectRecord *x) {
    project_iterate_specs(x, [&](DataSpec *d) {
        project_watch_dataspec_forfile(x, d, 0);
        if (d->patcher && !is_own_item(x, d) && patcher_record(d->patcher)) {
            // The begin and end calls enclose the message and must stay paired.
            eventcontext_begin(EVENTCONTEXT_UNKNOWN, 0, nullptr, x);
            object_method(d->patcher, gensym("updatepathids"));
            eventcontext_end();
        }
        return 0;
    });
}

} // namespace

// Answers 0 in each case, so a caller can't tell success from a refusal by the result.
qlong project_consolidate_inplace(ProjectRecord *x, bool consolidate) {
    if (!has_path(x))
        return 0;
    x->consolidating = 1;
    // The consolidating flag is up only while patchers close, so code that hears them go can tell
    // this from an ordinary close.
    const bool closed = close_item_patchers(x);
    x->consolidating = 0;
    if (!closed)
        return 0;
    const char organizing = x->autoorganize;
    // Auto-organizing and its file watchers are stopped first; otherwise they would react to the
    // moves made below.
    if (organizing) {
        x->autoorganize = 0;
        project_organize_setup(x, false);
        project_filewatchers_free(x);
    }
    int16_t temp = 0;
    if (path_createfolder(x->folder, kTemp, &temp) != QERR_NONE) {
        object_error(&x->ob, "could not make %s", kTemp);
        x->autoorganize = organizing;
        return 0;
    }
    empty_project_folder_into(x, temp);
    if (consolidate)
        consolidate_items(x, temp);
    else
        deconsolidate_items(x, temp);
    // The cache still describes files that keep_leftovers is about to move, so it is dropped here
    // and built anew once the folders are final.
    pathcache_free(x);
    keep_leftovers(x, temp);
    if (entries_of(temp).empty())
        path_deletefolder(x->folder, kTemp);
    pathcache_rebuild(x);
    update_folders(x);
    if (organizing) {
        x->autoorganize = 1;
        project_filewatchers_start(x);
    }
    qelem_set(x->update);
    changed(x);
    return 0;
}

} // namespace qor::project
