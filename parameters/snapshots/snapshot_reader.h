/*
** parameters/snapshots/snapshot_reader.h
** The snapshot reader (class "snapshotreader", "nobox"): one snapshot
** dictionary taken apart, from a dictionary or a snapshot file. Freed
** with object_free. The exported calls are declared in qor/snapshot.h.
*/
#pragma once

#include "qor/snapshot.h"
#include "qor/types.h"

struct _dictionary;

extern "C" {

/* Null when the file cannot be opened or its dictionary does not parse;
   a file that is not JSON text gives a reader holding nothing usable. */
object *snapshotreader_from_filename(const char *filename, int16_t path);
/* The same over JSON text in memory (length bytes; a zero byte ends it
   early). */
object *snapshotreader_from_text(const char *text, qlong length);
/* A clone of the whole dictionary (the caller frees it); 0 or -1. */
qerr snapshotreader_getsnapshot(object *reader, struct _dictionary **d);
symbol *snapshotreader_getfileid(object *reader);
symbol *snapshotreader_gettype(object *reader);
/* The reference read from "fileref": file name and folder (empty symbols
   when absent) and position (-1). */
void snapshotreader_getreference(object *reader, symbol **filename, symbol **folder,
                                 qlong *position);
/* The dictionary as the reader holds it (borrowed), or null. */
struct _dictionary *snapshotreader_peek(object *reader);

} // extern "C"
