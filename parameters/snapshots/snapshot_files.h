/*
** parameters/snapshots/snapshot_files.h
** Where snapshot files go and what they are called: the snapshots folder
** (the project's, the user's "Snapshots", else the desktop), the name of
** a new file made from a snapshot's name, the suffix rule, and the file
** the user chooses for an export.
*/
#pragma once

#include "qor/types.h"

#include <string>

namespace qor {

// A file name with no "." gets ".qorsnap"; at most 511 bytes are kept
// before the suffix.
std::string snapshot_ensuresuffix(const char *filename);

// A snapshot name as a file name inside one folder: separators become
// "_", and so do leading dots, so no name reaches outside the folder or
// hides its file; the empty name becomes "snapshot".
std::string snapshot_safefilename(const char *name);

// The first free file name in the folder (the snapshots folder when
// null or empty) for a snapshot of that name: name.qorsnap, then
// name_YYYYMMDD.qorsnap, name_YYYYMMDD_1.qorsnap, ...; the empty symbol
// when the folder cannot be parsed.
symbol *snapshot_newname(symbol *folder, symbol *name);

} // namespace qor

extern "C" {

/* The folder for new snapshot files as a full path symbol, or the empty
   symbol when there is none, not even the desktop. */
symbol *snapshot_snapshotfolder(void);
/* The given path parsed into folder and file name, or the save dialog's
   choice; 0, nonzero when cancelled or unparsable. filename holds
   PATH_FILENAME_MAX bytes. */
qerr snapshot_userpathtofilename(symbol *path, symbol *name, char *filename, int16_t *folder);

} // extern "C"
