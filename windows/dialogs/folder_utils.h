/*
** windows/dialogs/folder_utils.h
** The platform's folder services the file layer asks for: the user's
** Application Support folder, the folder of data shared by the system's
** users, and copying or deleting a folder with all it holds.
*/
#pragma once

#include "qor/atomarray.h"
#include "qor/types.h"

extern "C" {

/* The path id of the user's Application Support folder (made when
   missing); 0, or -1 when there is no home to hold it. */
qerr cocoa_utils_appsupportfolderpath(int16_t *path);
/* The path id of the folder of data shared by the system's users, one of
   the XDG data folders: the one that holds the product's folder, else the
   user's data folder (made when missing), else the first system data
   folder that exists; 0 only when none of them can be had. */
void cocoa_utils_usersharedfolderpath(int16_t *path);
/* Deletes the subfolder with its contents, never following a symbolic
   link; 0, or nonzero when it cannot be deleted. The home folder, the
   root and the folders the search path was built from are never deleted. */
qerr cocoa_utils_path_deletefolder(int16_t path, const char *name);
/* Copies the source folder with all its subfolders to a new folder `name`
   in the destination, leaving out the names of the string objects in
   `exclusions` (null: none); 0 and the copy's id, or nonzero. */
qerr cocoa_utils_path_copyfolder(int16_t srcpath, int16_t dstpath, const char *name,
                                 int16_t *newpath, atomarray *exclusions);

} // extern "C"
