/*
** files/paths/fileref_record.h
** The file reference: one file or folder as the platform reported it,
** with what was learnt about it since (name, parent, type, package
** state, dates, size) kept so that listing code asks the platform once
** per entry. Made on the stack by the path layer's operations.
**
** A symbolic link stands for an alias here: it is followed when a
** reference is made with resolving asked, else the reference is the link.
*/
#pragma once

#include "files/paths/path_object.h"
#include "qor/path.h"
#include "qor/symbol.h"

#include <sys/stat.h>

namespace qor {

enum : uint64_t {
    FILEREF_FOLDER = 1,   /* the item is a folder */
    FILEREF_PACKAGE = 2,  /* found to be a package */
    FILEREF_TYPEKNOWN = 4, /* `type` holds the worked-out type */
    FILEREF_LINK = 8       /* a folder listing's entry that is a link */
};

/* Package state. Files start not a package, folders unknown. */
enum : int { FILEREF_PKG_UNKNOWN = 0, FILEREF_PKG_YES = 1, FILEREF_PKG_NO = 2 };

struct FileRef {
    uint64_t flags = 0;
    int16_t parent = 0;     /* the folder's id; 0 until asked for */
    PlatformRef ref;        /* the item (a link itself when not resolved) */
    symbol *name = nullptr; /* null until asked for */
    uint32_t type = 0;      /* 'fold' for a folder */
    uint32_t creator = 0;
    int package = FILEREF_PKG_UNKNOWN;
    /* Whole seconds since 1904-01-01 00:00 UTC; 0 until read. */
    uint64_t creation = 0, modification = 0, access = 0;
    uint64_t size = 0;
};

/* The item named in a folder (folder 0: the name is a full path name in
   any form, else an item of the default folder). 0, or -1 when it does
   not exist or the folder is unknown. Links are followed. */
qerr fileref_frompath(FileRef *out, int16_t path, const char *name);
/* The item named in the folder (the folder itself for an empty name),
   links followed when `resolve` is set; its name is the given name's last
   component and its parent the folder. 0 or -1. */
qerr pathobject_getfileref_name_doit(const PathObject &folder, FileRef *out, const char *name,
                                     bool resolve);
/* Fills a reference from the platform's reference, the catalog record
   read by a listing (null: read here), the name and the folder (either
   null: found when asked for). With `resolve` a link is followed first.
   0 or -1. */
qerr fileref_fromfsref_catinfo_doit(FileRef *out, const PlatformRef *ref,
                                    const struct stat *catinfo, const char *name,
                                    const PathObject *folder, bool resolve);
/* The reference of an existing item given by a full path name in any
   form; links followed when `resolve` is set. 0 or -1. */
qerr fileref_fromstring_impl(FileRef *out, const char *fullname, bool resolve);

/* The item's name (PATH_FILENAME_MAX), stored once read. 0 or -1. */
qerr fileref_getname(FileRef *ref, char *name);
/* The record of the folder holding the item. 0 or -1. */
qerr fileref_getparent(FileRef *ref, PathObject &out);
/* The id of the folder holding the item (made if new, stored), or 0. */
int16_t fileref_getparentpath(FileRef *ref);
/* The item's type: a folder's package type or 'fold'; a file's type from
   the format table (contents read only with `sniff`), else the type kept
   with it; 0 when none. Stored once worked out. */
uint32_t fileref_getfiletype(FileRef *ref, bool sniff);
/* 1 when the item is a package (a folder with a bundle suffix). */
qlong fileref_ispackage(FileRef *ref);
/* Dates and size, stored or read now; any output may be null. A null
   reference answers 0 with zero outputs; -1 when the item cannot be read. */
qerr fileref_getdatesandsize(FileRef *ref, uint64_t *modification, uint64_t *access,
                             uint64_t *creation, uint64_t *size);
/* When the item is a link, makes the reference stand for its target
   (through every link of a chain with `chains`, else one step). *folder
   says whether the item (the target) is a folder that is not a package,
   *wasalias whether it was a link. 0, or -1 when the item or a target
   cannot be read. */
qerr fileref_resolvealias(FileRef *ref, bool chains, bool *folder, bool *wasalias);

/* What an item of the folder is (path_extendedfileinfo for a record).
   0, or -1 when it does not exist. */
qerr pathobject_getfileinfo(const PathObject &folder, const char *name, t_fileinfo *info,
                            const uint32_t *types, int16_t count, qlong sniff);

/* Folder listing with file references. Flags of path_openfolder_flags:
   PATH_ITER_PACKAGES_AS_FOLDERS (packages are not told from folders) and
   links listed as themselves. */
enum : qlong { PATH_OPENFOLDER_NORESOLVE = 4 };
t_folder_iterator *path_openfolder_flags(int16_t path, qlong flags);
/* 1 with the next entry (also the iterator's current entry), 0 at the end. */
qlong path_foldernextfileref(t_folder_iterator *it, FileRef *out);

/* 1 when the folder holds nothing but names starting with '.' and
   folders (packages too) that are themselves essentially empty, or when
   it cannot be read; else 0. */
qlong path_folder_is_essentially_empty(int16_t path);

} // namespace qor
