/*
** parameters/snapshots/snapshot_writer.h
** The snapshot writer (class "snapshotwriter", "nobox"): the parts of one
** snapshot gathered, then built into a snapshot dictionary or written as
** a snapshot file. Freed with object_free.
*/
#pragma once

#include "qor/snapshot.h"
#include "qor/types.h"

struct _dictionary;

extern "C" {

/* Null when either text is null. */
object *snapshotwriter_new(symbol *name, symbol *origin, const char *type, const char *subtype,
                           qlong embed);
/* The parts of a stored snapshot dictionary, payload and list copied
   through a reader; null when it does not parse. */
object *snapshotwriter_fromsnapshot(struct _dictionary *d);
/* Sets the reference (a file name without "." gets ".qorsnap"). */
void snapshotwriter_addfileref(object *writer, symbol *filename, symbol *folder, qlong position);
void snapshotwriter_setembed(object *writer, qlong flag);
void snapshotwriter_setorigin(object *writer, symbol *origin);
void snapshotwriter_resetfilename(object *writer);
/* A new snapshot dictionary with its file reference when the writer has
   a file name; the caller frees it. 0. */
qerr snapshotwriter_buildtodictionary(object *writer, struct _dictionary **d);
/* The same without copies, for the list's own snapshots: the writer takes
   the payload as it is, and a build hands its dictionary over, payload
   and list inside it and gone from the writer. */
void snapshotwriter_takepayload(object *writer, struct _dictionary *payload);
qerr snapshotwriter_buildtaking(object *writer, struct _dictionary **d);
/* Writes the snapshot file (naming a new one when the writer has no file
   name; the snapshots folder when it has no folder); 0, or -1 when the
   folder cannot be resolved or the file not written. */
qerr snapshotwriter_writefilesnapshot(object *writer);

/* The writer's file name and folder as they stand. */
symbol *snapshotwriter_getfilename(object *writer);
symbol *snapshotwriter_getfolder(object *writer);

} // extern "C"
