/*
** parameters/snapshots/snapshot_dictionary.h
** One snapshot dictionary: its keys read and changed in place, its file
** id, and the file its reference names, located and deleted.
**
** A snapshot dictionary holds, in this order: "filetype" "Q52Snapshot",
** "version" 2, "minorversion" 0, "name", "origin", "type", "subtype",
** "embed", ["snapshot_is_zipped" 1], ["snapshot" payload], ["snapshotlist"
** list dictionary], ["fileref" {"name", "filename", "filepath", "filepos",
** "snapshotfileid"}]. The reference lives only in memory and in the
** owner's document, never inside a snapshot file.
*/
#pragma once

#include "qor/types.h"

#include <cstdint>

struct _dictionary;

namespace qor {

// The keys and fixed values, made once.
struct SnapshotSymbols {
    symbol *filetype, *version, *minorversion, *name, *origin, *type, *subtype, *embed, *zipped,
        *snapshot, *snapshotlist, *fileref, *filename, *filepath, *filepos, *fileid, *Q52Snapshot,
        *patcher, *list, *Undefined, *current_snapshot, *entries, *momentary_snapshot, *empty,
        *ID;
};
const SnapshotSymbols &snapshot_symbols();

// The snapshot file type "wq@s" and its suffix.
constexpr uint32_t kSnapshotFileType =
    uint32_t('w') << 24 | uint32_t('q') << 16 | uint32_t('@') << 8 | uint32_t('s');
constexpr const char *kSnapshotSuffix = ".qorsnap";

// The file id: 32 lower-case hex digits of the MD5 of the file's full
// path name, the origin and the position ("-1" for a file of its own);
// the empty symbol when the full name cannot be made.
symbol *snapshot_makefileid(const char *filename, int16_t folder, symbol *origin, qlong position);

// The reference's file name and folder (empty symbols) and position (-1).
void snapshot_reference(struct _dictionary *d, symbol **filename, symbol **folder,
                        qlong *position);

// The folder path id of a full path symbol; 0 when it names none.
int16_t snapshot_folderid(symbol *folder);

} // namespace qor

extern "C" {

symbol *snapshot_getname(struct _dictionary *d);
symbol *snapshot_getorigin(struct _dictionary *d);
symbol *snapshot_gettype(struct _dictionary *d);
symbol *snapshot_getsubtype(struct _dictionary *d);
qlong snapshot_getembed(struct _dictionary *d);
void snapshot_setname(struct _dictionary *d, symbol *name);
/* Does nothing: a stored snapshot's embed flag never changes. */
void snapshot_setembed(struct _dictionary *d, qlong flag);
symbol *snapshot_getfileid(struct _dictionary *d);
/* Locates the referenced file: along the search path among snapshot
   files, then in the reference's own folder. 0 with the name (at least
   PATH_FILENAME_MAX bytes) and folder, else nonzero with the name empty. */
qerr snapshot_getfilenameandvol(struct _dictionary *d, char *filename, int16_t *path);
qlong snapshot_fileexists(struct _dictionary *d);
/* Deletes the file the reference stands for: the one in its own folder,
   or a file found along the search path only when its file id is the
   reference's. */
void snapshot_deletefile(struct _dictionary *d);

} // extern "C"
