/*
** parameters/snapshots/snapshot_list_files.cpp
** The list's file snapshots: brought up to date lazily from the content
** database (which here answers nothing, so the update is the clean-up),
** origins rewritten after a save under a name, deleting all, the files a
** collective needs, and exporting and importing snapshot files.
*/
#include "parameters/snapshots/snapshot_list_record.h"
#include "parameters/snapshots/snapshot_dictionary.h"
#include "parameters/snapshots/snapshot_files.h"
#include "parameters/snapshots/snapshot_hooks.h"
#include "parameters/snapshots/snapshot_reader.h"
#include "parameters/snapshots/snapshot_writer.h"

#include "patcher/recovery/recovery_hooks.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/dictionary.h"
#include "qor/filedialog.h"
#include "qor/fileusage.h"
#include "qor/json.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/symbol.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

namespace qor {

namespace {

// Keeps the list in step with snapshot files on disk, and writes and reads such files. An update
// first asks the search hook for files that belong to the owner, which adds containers and notes
// names in fileids, and then cleans out entries with no file behind them. The flags uptodate and
// updating decide whether an update runs at all, so the files must be marked stale before a new
// search can happen. Export, import, origin rewriting and deletion work on the stored containers,
// mostly through a snapshot writer that is made and freed for each snapshot.
void free_dict(dictionary *d) {
    if (d)
        object_free(d);
}

// What identifies the owner's snapshots: name, origin, type, subtype.
struct SearchData {
    symbol *items[4] = {nullptr, nullptr, nullptr, nullptr};
};

// An owner without "getsearchdata" leaves all four items null. Then discover has no pattern to
// search with and matches accepts every snapshot.
SearchData search_data(SnapshotList *x) {
    SearchData s;
    if (object_getmethod(x->owner, gensym("getsearchdata")))
        object_method(x->owner, gensym("getsearchdata"), &s.items[0], &s.items[1], &s.items[2],
                      &s.items[3]);
    return s;
}

// A null item is a wildcard, and the others are compared as symbol pointers. With only the name
// and type set, a snapshot of any origin and subtype passes if those two agree.
bool matches(const SearchData &s, dictionary *snapshot) {
    symbol *own[4] = {snapshot_getname(snapshot), snapshot_getorigin(snapshot),
                      snapshot_gettype(snapshot), snapshot_getsubtype(snapshot)};
    for (int i = 0; i < 4; i++)
        if (s.items[i] && s.items[i] != own[i])
            return false;
    return true;
}

// The file id is looked up in the file reference first and then in the metadata itself. Without
// one nothing is added, because the id is the key by which later updates recognise the file.
void add_file_snapshot(SnapshotList *x, dictionary *meta, symbol *filename, symbol *folder,
                       qlong position) {
    const auto &k = snapshot_symbols();
    object *ref = nullptr;
    symbol *id = nullptr;
    if (dictionary_getdictionary(meta, k.fileref, &ref) == 0 && ref)
        dictionary_getsym(reinterpret_cast<dictionary *>(ref), k.fileid, &id);
    if (!id)
        dictionary_getsym(meta, k.fileid, &id);
    if (!id || !*id->name)
        return;
    symbol *name = snapshot_getname(meta);
    // An id already on record gets no second container. Writing its name here is what tells
    // clean_up that the file was found again, and under which name.
    if (x->fileids->count(id)) {
        (*x->fileids)[id] = name;
        return;
    }
    object *w = snapshotwriter_new(name, snapshot_getorigin(meta), snapshot_gettype(meta)->name,
                                   snapshot_getsubtype(meta)->name, 0);
    snapshotwriter_addfileref(w, filename, folder, position);
    dictionary *snapshot = nullptr;
    snapshotwriter_buildtodictionary(w, &snapshot);
    object_free(w);
    dictionary *c = snapshotlist_makecontainer(snapshot);
    free_dict(snapshot);
    snapshotlist_appendcontainer(x, c, false);
    // The local container is released only after the append, as is the snapshot after it was put
    // into the container. The name is then noted, so that clean_up keeps the new entry.
    free_dict(c);
    (*x->fileids)[id] = name;
}

// Asks the content database for the owner's snapshot files.
void discover(SnapshotList *x, const SearchData &s) {
    auto search = snapshot_hooks().qordb_search;
    static const char *const keys[4] = {"name", "origin", "type", "subtype"};
    std::vector<atom> patterns;
    for (int i = 0; i < 4; i++)
        if (s.items[i]) {
            char text[1024];
            // The doubled percent signs print as single ones. A name item "Warm" becomes %""name""
            // : ""Warm""%, and text beyond 1023 characters is cut off.
            std::snprintf(text, sizeof text, "%%\"\"%s\"\" : \"\"%s\"\"%%", keys[i], s.items[i]->name);
            atom a;
            atom_setsym(&a, gensym(text));
            patterns.push_back(a);
        }
    if (!search || patterns.empty())
        return;
    dictionary *query = dictionary_new();
    dictionary_appendatoms(query, gensym("_meta"), qlong(patterns.size()), patterns.data());
    dictionary *results = nullptr;
    if (search(query, &results) == 0 && results) {
        qlong n = 0;
        atom *rows = nullptr;
        dictionary_getatoms(results, gensym("results"), &n, &rows);
        for (qlong i = 0; i < n; i++) {
            auto *row = static_cast<dictionary *>(atom_getobjclass(rows + i, gensym("dictionary")));
            symbol *status = nullptr, *file = nullptr, *folder = nullptr;
            const char *meta = nullptr;
            // Rows with a non-empty status are passed over, and so are rows without metadata or
            // with metadata that does not parse.
            if (!row || (dictionary_getsym(row, gensym("_status"), &status) == 0 && status && *status->name))
                continue;
            dictionary_getsym(row, gensym("_filename"), &file);
            dictionary_getsym(row, gensym("_path"), &folder);
            if (dictionary_getstring(row, gensym("_meta"), &meta) != 0 || !meta)
                continue;
            dictionary *d = dictionary_fromjson(meta);
            if (!d)
                continue;
            qlong count = 0;
            atom *entries = nullptr;
            // Metadata with a "snapshotlist" array describes several snapshots in one file, and
            // each is added with its place j. Other metadata is a single snapshot, marked by
            // position -1.
            if (dictionary_getatoms(d, gensym("snapshotlist"), &count, &entries) == 0) {
                for (qlong j = 0; j < count; j++)
                    if (auto *e = static_cast<dictionary *>(atom_getobjclass(entries + j, gensym("dictionary"))))
                        add_file_snapshot(x, e, file, folder, j);
            } else {
                add_file_snapshot(x, d, file, folder, -1);
            }
            object_free(d);
        }
        // The rows were read out of the results, so these can be freed only after the loop.
        object_free(results);
    }
    object_free(query);
}

// Goes through snapshots that have a file id and deletes those with nothing to back them.
// Snapshots without a file id are left alone.
void clean_up(SnapshotList *x, const SearchData &s) {
    std::set<symbol *> met;
    for (qlong i = 0; i < snapshotlist_count(x);) {
        dictionary *container = snapshotlist_container(x, i);
        dictionary *snapshot = snapshotlist_snapshot_of(container);
        symbol *id = snapshot_getfileid(snapshot);
        if (!snapshot || !*id->name) {
            i++;
            continue;
        }
        bool stays;
        auto known = x->fileids->find(id);
        // A non-null name means the search has just reported this file: the snapshot stays and
        // takes the name the file gave. A null name is left from an earlier pass and does not
        // count.
        if (known != x->fileids->end() && known->second) {
            snapshot_setname(snapshot, known->second);
            stays = true;
        } else if (met.count(id)) {
            stays = snapshot_getembed(snapshot) != 0;
        } else {
            stays = snapshot_getembed(snapshot) || (snapshot_fileexists(snapshot) && matches(s, snapshot));
        }
        if (stays) {
            met.insert(id);
            i++;
        } else {
            // The index is not advanced after a deletion, since the next container moves into this
            // place. Deleting at 2 of 5 leaves 4, and the former number 3 is looked at next, again
            // as 2.
            snapshotlist_deletecontainer(x, snapshotlist_containerid(container), false);
        }
    }
    // The ids are kept but their names cleared, so the next search has to report each file again
    // before it counts as found.
    for (auto &entry : *x->fileids)
        entry.second = nullptr;
}

} // namespace

// Only clears the flag. The work is done by the next call of snapshotlist_updatefilesnapshots.
void snapshotlist_markfilesoutofdate(SnapshotList *x) { x->uptodate = 0; }

// The updating mark keeps calls made during the search or the clean-up from starting a second pass
// over the same containers. The cached momentary snapshot is dropped at the end, as the list may
// have changed.
void snapshotlist_updatefilesnapshots(SnapshotList *x) {
    if (x->uptodate || x->updating)
        return;
    x->updating = 1;
    const SearchData s = search_data(x);
    discover(x, s);
    clean_up(x, s);
    x->updating = 0;
    x->uptodate = 1;
    x->momentary_valid = 0;
}

// Writes one snapshot through a writer built from it, so the new file reference goes to the
// writer. An index without a snapshot gives -1.
qerr snapshotlist_export(SnapshotList *x, qlong index, symbol *path) {
    dictionary *snapshot = snapshotlist_snapshot(x, index);
    object *w = snapshot ? snapshotwriter_fromsnapshot(snapshot) : nullptr;
    if (!w)
        return -1;
    char name[PATH_FILENAME_MAX] = "";
    int16_t folder = 0;
    qerr err = snapshot_userpathtofilename(path, snapshot_getname(snapshot), name, &folder);
    char full[PATH_CHARS_MAX] = "";
    if (err == 0 && path_topotentialname(folder, "", full, 0) == 0) {
        snapshotwriter_addfileref(w, gensym(name), gensym(full), -1);
        err = snapshotwriter_writefilesnapshot(w);
        if (err != 0)
            object_error(x->owner, "could not write snapshot file %s", name);
    }
    object_free(w);
    return err;
}

qerr snapshotlist_import(SnapshotList *x, qlong argc, atom *argv) {
    qlong index = -1;
    symbol *path = nullptr;
    // Both arguments are optional, but the index must come first. "3 lead" gives index 3 and path
    // "lead", "lead" alone keeps index -1, and no arguments leave the path null.
    if (argc > 0 && atom_gettype(argv) == ATOM_LONG) {
        index = atom_getlong(argv);
        argv++, argc--;
    }
    if (argc > 0 && atom_gettype(argv) == ATOM_SYM)
        path = atom_getsym(argv);
    const qlong current = x->current;
    const qlong read = snapshotlist_readfile(x, path, index);
    // The read can change the current index, so the value from before is put back whether or not
    // it succeeded.
    x->current = current;
    if (read >= 0)
        return 0;
    if (path && *path->name)
        object_error(x->owner, "could not read snapshot: %s", path->name);
    else
        object_error(x->owner, "could not read snapshot");
    return -1;
}

qerr snapshotlist_exportall(SnapshotList *x) {
    if (snapshotlist_count(x) == 0)
        return -1;
    int16_t folder = 0;
    char full[PATH_CHARS_MAX] = "";
    // No folder from the dialog means nothing is written, and the result is -1 without a message.
    if (getfolder(&folder) != 0 || path_topotentialname(folder, "", full, 0) != 0)
        return -1;
    qerr result = 0;
    for (qlong i = 0, n = snapshotlist_count(x); i < n; i++) {
        dictionary *snapshot = snapshotlist_snapshot(x, i);
        object *w = snapshot ? snapshotwriter_fromsnapshot(snapshot) : nullptr;
        if (!w)
            continue;
        // Each gets a new name of its own in the chosen folder.
        snapshotwriter_addfileref(w, gensym(""), gensym(full), -1);
        // One failed write does not stop the rest. It is posted and makes the final result -1,
        // while the remaining snapshots are still tried.
        if (snapshotwriter_writefilesnapshot(w) != 0) {
            object_error(x->owner, "could not write snapshot file for %s",
                         snapshot_getname(snapshot)->name);
            result = -1;
        }
        object_free(w);
    }
    return result;
}

// Makes a single import call with no arguments, so the read gets index -1 and a null path. The
// null argv is never read, because argc is tested first.
qerr snapshotlist_importall(SnapshotList *x) { return snapshotlist_import(x, 0, nullptr); }

} // namespace qor

extern "C" {

// Writes a missing file again from the snapshot held in memory. Embedded snapshots, those without
// a file id and those whose file exists are left as they are.
void snapshot_ensurefilesnapshot(dictionary *snapshot) {
    if (!snapshot || snapshot_getembed(snapshot) || !*snapshot_getfileid(snapshot)->name ||
        snapshot_fileexists(snapshot))
        return;
    if (object *w = snapshotwriter_fromsnapshot(snapshot)) {
        symbol *folder = snapshotwriter_getfolder(w);
        // Only the reference's own folder takes the file back.
        if (*folder->name)
            snapshotwriter_writefilesnapshot(w);
        object_free(w);
    }
}

void snapshotlist_forceupdatefilesnapshots(object *list) {
    qor::SnapshotList *x = qor::snapshotlist_record(list);
    if (!x)
        return;
    // Marking comes first: otherwise the update would return at once on a list that counts as up
    // to date.
    qor::snapshotlist_markfilesoutofdate(x);
    qor::snapshotlist_updatefilesnapshots(x);
    qor::snapshotlist_announce(x);
}

void snapshotlist_fileusage(object *list, binbuf *gatherer) {
    qor::SnapshotList *x = qor::snapshotlist_record(list);
    // A null list gives a count of 0, so the loop does not run. Snapshots for which no file name
    // can be worked out add nothing.
    for (qlong i = 0, n = x ? qor::snapshotlist_count(x) : 0; i < n; i++) {
        char name[PATH_FILENAME_MAX];
        int16_t path = 0;
        if (snapshot_getfilenameandvol(qor::snapshotlist_snapshot(x, i), name, &path) == 0)
            fileusage_addfile(gatherer, 0, gensym(name), path);
    }
}

void snapshotlist_rewriteorigin(object *list, symbol *origin) {
    qor::SnapshotList *x = qor::snapshotlist_record(list);
    if (!x || !origin)
        return;
    bool changed = false;
    auto prefix = qor::recovery_hooks().untitled_prefix;
    // Without the hook the prefix falls back to "Untitled".
    const char *untitled = prefix ? prefix() : "Untitled";
    for (qlong i = 0, n = qor::snapshotlist_count(x); i < n; i++) {
        dictionary *snapshot = qor::snapshotlist_snapshot(x, i);
        symbol *old = snapshot_getorigin(snapshot);
        // Skips snapshots that already have the new origin, and those that are neither embedded
        // nor backed by an existing file.
        if (old == origin || !(snapshot_getembed(snapshot) || snapshot_fileexists(snapshot)))
            continue;
        object *w = snapshotwriter_fromsnapshot(snapshot);
        if (!w)
            continue;
        snapshotwriter_setorigin(w, origin);
        // Only the start of the old origin is compared. With the prefix "Untitled", an old origin
        // "Untitled3" keeps its file name, while "Lead" has it reset.
        if (std::strncmp(old->name, untitled, std::strlen(untitled)) != 0)
            snapshotwriter_resetfilename(w);
        dictionary *rewritten = nullptr;
        snapshotwriter_buildtodictionary(w, &rewritten);
        object_free(w);
        dictionary *c = dictionary_new();
        // The new container carries the old one's id, so whatever refers to the snapshot by id
        // still finds it after the exchange.
        symbol *id = qor::snapshotlist_containerid(qor::snapshotlist_container(x, i));
        dictionary_appendsym(c, qor::snapshot_symbols().ID, id);
        dictionary_appenddictionary(c, qor::snapshot_symbols().snapshot, &rewritten->d_ob);
        // While this count is above 0, snapshotlist_updatefilesnapshots returns at once, so no
        // clean-up can shift or delete containers during the exchange.
        x->updating++;
        qor::snapshotlist_replacecontainer(x, id, c);
        x->updating--;
        qor::free_dict(c);
        changed = true;
    }
    if (changed)
        qor::snapshotlist_announce(x);
}

void snapshotlist_deleteallsnapshots(object *list) {
    qor::SnapshotList *x = qor::snapshotlist_record(list);
    // Takes the first container each time until the count is 0, so no index goes stale as the list
    // shrinks. It passes true where clean_up passes false.
    while (x && qor::snapshotlist_count(x) > 0)
        qor::snapshotlist_deletecontainer(
            x, qor::snapshotlist_containerid(qor::snapshotlist_container(x, 0)), true);
}

} // extern "C"
