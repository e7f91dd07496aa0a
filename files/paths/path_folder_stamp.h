/*
** files/paths/path_folder_stamp.h
** A folder's stamp: the item a folder id names and its modification and
** change times, which say whether a listing made earlier still holds, so
** that code reading the same folders again and again (search-path
** builds, the package table) lists only those that changed. A file's
** stamp adds its size and says the same of what was read from it.
*/
#pragma once

#include <ctime>
#include <sys/types.h>

#include <cstdint>

namespace qor {

struct FolderStamp {
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{}, changed{};
    off_t size = 0; // files only; 0 for folders
};

/* The folder's stamp now (links followed); false when the id names no
   folder. */
bool path_folderstamp(int16_t path, FolderStamp &out);
/* The stamp of the file `name` in the folder (links followed); false when
   it is no file. A write in place moves the change time even when it
   keeps the size and the modification time given back by the writer; a
   save by renaming brings another item. */
bool path_filestamp(int16_t folder, const char *name, FolderStamp &out);
/* The moment a listing begins, to be given to path_stamp_settled. */
timespec path_listing_began();
/* Whether a listing that began at `began` may be kept while the folder's
   stamp stays `stamp`: false while the folder's times are so recent that
   a change in the same clock tick, or within the coarser times of a file
   system that keeps whole seconds, would leave them as they are. */
bool path_stamp_settled(const FolderStamp &stamp, const timespec &began);
/* Same item, same times (and size): nothing was added, removed or
   renamed in the folder, nothing written to the file. */
bool path_stamp_same(const FolderStamp &a, const FolderStamp &b);

} // namespace qor
