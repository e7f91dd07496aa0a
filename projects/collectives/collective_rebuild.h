/*
** projects/collectives/collective_rebuild.h
** Stored externals and folders turned back into folders on disk: a
** bundle kept as a zip archive ("<bundle>/zipfile") or split into its
** parts, a folder kept as a zip archive ("<folder>/zipfolder").
*/
#pragma once

#include "qor/collective.h"
#include "qor/types.h"

extern "C" {

/* Unpacks the "/zipfile" entry of the bundle of that file name, or the
   "/zipfolder" entry of that folder, into the destination folder through
   the archive object; true on success. */
qlong xpcoll_unzipmachoextern(object *collective, const char *filename, int16_t destination);
qlong xpcoll_unzipfolder(object *collective, const char *foldername, int16_t destination);
/* Rebuilds the external of an "iLaX" entry into the destination folder
   from its zip form or else its split form; with setdate the bundle
   folder takes the entry's date. 0, -1 without an executable part, or
   the error of opening the entry. */
qerr xpcoll_writemachoextern(object *collective, xpcentry *entry, const char *lowername,
                             const char *filename, int16_t destination, qlong setdate);
/* Copies the disk copy of the entry's bundle or folder (in the entry's
   disk folder) into the destination; -1 when that folder is unknown. */
qerr xpcoll_copymachoextern(xpcentry *entry, int16_t destination);
/* Whether an entry is a part of a stored bundle, never merged alone. */
qlong xpcentry_ismachosubfile(xpcentry *entry);

} // extern "C"
