/*
** parameters/snapshots/snapshot_list_record.h
** The snapshot list's record and what its files share: containers
** ({"ID", "snapshot"}) by index, the current index, validity, the file
** ids it knows, and the edits that go through the owner's editing
** controller when the snapshot window asks for undo.
*/
#pragma once

#include "qor/snapshot.h"
#include "qor/types.h"

#include <map>
#include <vector>

struct _dictionary;
typedef struct qorclock qorclock;

namespace qor {

struct SnapshotList {
    object ob;
    object *owner;
    symbol *name;      // always "snapshotlist"
    symbol *classname; // the owner's
    std::vector<struct _dictionary *> *containers; // owned
    std::map<symbol *, symbol *> *fileids;         // file id -> recorded name or null
    qlong current;
    std::vector<symbol *> *types; // accepted, without "list"
    char momentary_valid;
    struct _dictionary *momentary;
    char valid, autosave, restoring;
    object *listener;
    char uptodate;
    qorclock *clock;
    char updating;
};

SnapshotList *snapshotlist_record(object *x);
// The list an owner keeps under "snapshotlist", or null.
SnapshotList *snapshotlist_of(object *owner);

qlong snapshotlist_count(SnapshotList *x);
struct _dictionary *snapshotlist_container(SnapshotList *x, qlong index);
struct _dictionary *snapshotlist_snapshot(SnapshotList *x, qlong index);
struct _dictionary *snapshotlist_snapshot_of(struct _dictionary *container);
symbol *snapshotlist_containerid(struct _dictionary *container);
qlong snapshotlist_position(SnapshotList *x, symbol *id);
// A new container around a clone of the snapshot, with a fresh ID; and
// one that takes the snapshot itself under the given ID.
struct _dictionary *snapshotlist_makecontainer(struct _dictionary *snapshot);
struct _dictionary *snapshotlist_container_taking(symbol *id, struct _dictionary *snapshot);

void snapshotlist_announce(SnapshotList *x);
bool snapshotlist_hascontent(struct _dictionary *snapshot);

// The container operations the controller's undo records send, done here
// directly when no undo is asked for.
void snapshotlist_insertcontainer(SnapshotList *x, struct _dictionary *container, qlong index,
                                  bool redo);
// The same two taking the container itself instead of a clone.
void snapshotlist_insert_taking(SnapshotList *x, struct _dictionary *container, qlong index,
                                bool redo);
void snapshotlist_replace_taking(SnapshotList *x, symbol *id, struct _dictionary *container);
void snapshotlist_appendcontainer(SnapshotList *x, struct _dictionary *container, bool announce);
void snapshotlist_deletecontainer(SnapshotList *x, symbol *id, bool with_file);
void snapshotlist_replacecontainer(SnapshotList *x, symbol *id, struct _dictionary *container);
void snapshotlist_movecontainer(SnapshotList *x, symbol *id, qlong index);
void snapshotlist_namecontainer(SnapshotList *x, symbol *id, symbol *name);
void snapshotlist_clear(SnapshotList *x);

// The owner's editing controller when the calling thread is inside the
// snapshot window's edit context for this owner, else null.
object *snapshotlist_undocontroller(SnapshotList *x);
// Any context of that kind on the calling thread's chain.
bool snapshotlist_incontext(qlong kind, qlong variant, void *data, bool match_data);

// Taking: at index (negative: the end), replacing or inserting.
void snapshotlist_take(SnapshotList *x, qlong index, symbol *name, bool replace, symbol *filepath);
// Reading a snapshot or list snapshot into the list; the index it went to
// (a list snapshot: its current index), or -1.
qlong snapshotlist_read(SnapshotList *x, struct _dictionary *snapshot, qlong index,
                        struct _dictionary **momentary);
// Reading a snapshot file into the list; the index, or -1.
qlong snapshotlist_readfile(SnapshotList *x, symbol *path, qlong index);
qerr snapshotlist_restore(SnapshotList *x, qlong argc, atom *argv);
void snapshotlist_delete(SnapshotList *x, qlong index, qlong newcurrent, bool has_newcurrent);
void snapshotlist_rename(SnapshotList *x, qlong index, symbol *name);
void snapshotlist_move(SnapshotList *x, qlong from, qlong to);
symbol *snapshotlist_proposename(SnapshotList *x, qlong index);
qerr snapshotlist_export(SnapshotList *x, qlong index, symbol *path);
qerr snapshotlist_import(SnapshotList *x, qlong argc, atom *argv);
qerr snapshotlist_exportall(SnapshotList *x);
qerr snapshotlist_importall(SnapshotList *x);
void snapshotlist_apply(SnapshotList *x, struct _dictionary *d);
void snapshotlist_setvalid(SnapshotList *x, char valid);
// Tells the hub holder above a parameter-enabled owner that it no longer
// matches its snapshot (not while restoring).
void snapshotlist_tellparent(SnapshotList *x);

// File snapshots brought up to date, and marked out of date.
void snapshotlist_updatefilesnapshots(SnapshotList *x);
void snapshotlist_markfilesoutofdate(SnapshotList *x);

// The messages and attributes installed on the owner.
void snapshotlist_install(SnapshotList *x);

} // namespace qor

extern "C" {

/* Writes a file snapshot's missing file from its stored dictionary, so
   that an undone deletion brings the file back with its entry. */
void snapshot_ensurefilesnapshot(struct _dictionary *snapshot);

} // extern "C"
