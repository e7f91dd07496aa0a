/*
** qor/snapshot.h
** Snapshots of an object's state: the writer that builds a snapshot
** dictionary, the reader that takes one apart, and the snapshot list an
** object keeps of itself (a patcher's: its parameter values). All of it
** runs on the main thread.
*/
#ifndef QOR_SNAPSHOT_H
#define QOR_SNAPSHOT_H

#include "qor/types.h"

QOR_BEGIN_DECLS

struct _dictionary;
struct binbuf;

/* ---- writer (class "snapshotwriter"), freed with object_free ---- */

/* Keep a clone of the dictionary as the payload ("snapshot") or as the
   list dictionary ("snapshotlist"), freeing the one held before. */
QOR_API void snapshotwriter_addpayload(object *writer, struct _dictionary *payload);
QOR_API void snapshotwriter_addlist(object *writer, struct _dictionary *list);

/* ---- reader (class "snapshotreader"), freed with object_free ---- */

/* A reader over a clone of the dictionary, or null when it lacks
   "filetype", "type", "version" or "name", or its version is above 2. */
QOR_API object *snapshotreader_from_dictionary(struct _dictionary *d);
/* Finds a snapshot file by name along the search path (a second time with
   ".qorsnap" added when the name has no suffix), or asks with the open
   dialog when path is null or empty, and reads it; null on failure or
   cancel. The reader's dictionary gets the file reference. */
QOR_API object *snapshotreader_from_userpath(symbol *path, qlong import);
/* Whether the snapshot suits an owner accepting the types; deep also
   checks every entry of a list snapshot. */
QOR_API qlong snapshotreader_fitstype(object *reader, qlong count, symbol **types, qlong deep);
/* Clones (the caller frees them) of the payload and of the list
   dictionary, read from the referenced file when the reader holds none;
   0, or -1 with *d null. */
QOR_API qerr snapshotreader_getpayload(object *reader, struct _dictionary **d);
QOR_API qerr snapshotreader_getlist(object *reader, struct _dictionary **d);
QOR_API symbol *snapshotreader_getname(object *reader);
QOR_API symbol *snapshotreader_getorigin(object *reader);
QOR_API qlong snapshotreader_haspayload(object *reader);
QOR_API qlong snapshotreader_haslist(object *reader);

/* ---- snapshot list of an object ---- */

/* Makes the owner's list (kept in its extension under "snapshotlist"),
   installs its messages and attributes on the owner, reads the document
   dictionary when given, and answers the list. The types are those the
   owner accepts ("list" among them when it takes list snapshots). */
QOR_API object *snapshotlist_setup(object *owner, symbol *name, symbol *classname, qlong count,
                                   symbol **types, struct _dictionary *document,
                                   qlong autosave_default);
/* 1 when there is a current snapshot with content. */
QOR_API qlong snapshotlist_will_restore(object *list);
/* The restore at the end of the owner's load: 1 when it restored. */
QOR_API qlong snapshotlist_initial_restore(object *list);
/* The owner no longer matches its current snapshot. */
QOR_API void snapshotlist_devalidate_snapshot(object *list);
/* Appends "autosave" and, with snapshots, "snapshot" to the owner's saved
   dictionary. */
QOR_API qerr snapshotlist_appendtodictionary(object *list, struct _dictionary *d);
/* The owner's state now, as a new snapshot dictionary the caller frees;
   0, or -1 when the owner cannot snapshot. */
QOR_API qerr snapshotlist_momentary_snapshot(object *list, struct _dictionary **d);
/* The momentary snapshot as one object atom (the caller frees the atoms
   and the dictionary), and a snapshot or list snapshot applied back. */
QOR_API qerr snapshotlist_getvalueof(object *list, qlong *argc, atom **argv);
QOR_API qerr snapshotlist_setvalueof(object *list, qlong argc, atom *argv);
/* Marks file snapshots out of date, brings them up to date, announces. */
QOR_API void snapshotlist_forceupdatefilesnapshots(object *list);
/* Adds every snapshot file that can be located to the gatherer. */
QOR_API void snapshotlist_fileusage(object *list, struct binbuf *gatherer);
/* After the owner is saved under a name: snapshots of another origin
   take the new one. */
QOR_API void snapshotlist_rewriteorigin(object *list, symbol *origin);
/* Deletes every snapshot, with its file, without undo. */
QOR_API void snapshotlist_deleteallsnapshots(object *list);

QOR_END_DECLS

#endif
