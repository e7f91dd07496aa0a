/*
** files/paths/path_object.h
** The folder record behind a path id (the path object), the platform's
** reference to an item, and the process-wide folder table that gives each
** folder its id. Records in the table are never freed or withdrawn.
*/
#pragma once

#include "qor/path.h"
#include "qor/symbol.h"

#include <string>
#include <sys/types.h>

namespace qor {

/* The platform's reference to an existing item: its canonical native
   name (symbolic links resolved) and its (device, inode), which decide
   whether two references name the same item. */
struct PlatformRef {
    std::string native;
    dev_t device = 0;
    ino_t inode = 0;
    bool folder = false;
};

/* The reference of an existing item given by native name; false when it
   cannot be read. */
bool platformref_make(const std::string &native, PlatformRef &ref);
/* The same for an item directly inside a folder whose native name is
   resolved already: only a link is resolved again. */
bool platformref_make_inside(const std::string &native, PlatformRef &ref);
bool platformref_same(const PlatformRef &a, const PlatformRef &b);

/* A folder record. Callers build them on the stack while they work; the
   table holds one copy per folder. */
struct PathObject {
    int16_t id = 0;     /* 0 while the table does not know the record */
    PlatformRef ref;    /* the folder */
    std::string name;   /* the folder's native full name; empty until computed */
    symbol *key = nullptr; /* the name lower-cased and reversed; null until computed */
};

/* Slots of a new table and the step by which a full table grows. */
constexpr qlong path_table_initial_slots = 1024;
constexpr qlong path_table_growth = 512;
/* Ids are 16-bit: slot 32,767 is the last that can be given an id. */
constexpr qlong path_table_max_slots = 32768;

/* Makes the table `slots` large, keeping what it holds; -1 when memory
   runs out (the table stays as it was). Takes the table's lock around
   the swap when `lock` is set. */
qerr path_allocate_internal(qlong slots, bool lock);
/* The table's record of an id (0 standing for the default folder), or
   null for an id not in the table, a positive id, and 0 without a
   default folder. The record stays valid; callers copy it. */
const PathObject *path_indexlookup(int16_t id);
/* A copy of the table's record; false where path_indexlookup gives null. */
bool path_lookupcopy(int16_t id, PathObject &out);

/* The record's id: its own when set, else the table's for an equal
   record, else a new one; 0 when the table cannot grow. Written into
   the record. */
int16_t pathobject_genpath_dir(PathObject &p);
/* The id of an equal record in the table, or 0; written into the record. */
int16_t pathobject_lookup(PathObject &p);
/* Enters a copy of the record; its new id, or 0 when the table is full
   or memory runs out. */
int16_t path_newfrompathobject(PathObject &p);
/* True when both records name the same folder. Fills a missing name and
   key of either record. */
bool pathobject_equal(PathObject *a, PathObject *b);

/* A fresh record (id 0, no name) of a folder reference; -1 for a null
   argument, an unreadable item or one that is not a folder. */
qerr pathobject_fromfsref(PathObject *p, const PlatformRef *ref);
/* The same from a native name. */
qerr pathobject_fromnative(PathObject *p, const std::string &native);
/* The folder's id, made when new; 0 on failure. */
int16_t path_fromfsref(const PlatformRef *ref);
/* The reference of the folder (null or empty name) or of the item in it;
   -1 for an id not in the table, a missing item or a null output. */
qerr path_tofsref(int16_t id, const char *name, PlatformRef *out);

/* The folder's own name (its last component); fills the cached name. */
qerr pathobject_getname(PathObject &p, std::string &name);
/* The record of the folder's parent; -1 at a root. */
qerr pathobject_getparent(const PathObject &p, PathObject &parent);
/* True for a volume's root folder, or when the platform cannot tell. */
bool pathobject_isroot(const PathObject &p);
/* The record of a subfolder by name (a symbolic link to a folder is
   followed); -1 when it is missing, not a folder, or the name is not one
   item of the folder. */
qerr pathobject_subfolder(const PathObject &parent, const char *name, PathObject &out);

/* The program's full name (PATH_CHARS_MAX) of an item of the folder, or
   of the folder for an empty or null name: path_topotentialname for a
   record. */
qerr pathobject_topotentialname(const PathObject &folder, const char *name, char *dest,
                                qlong must_exist);
/* The program's full name of the folder; fills its cached name. */
qerr pathobject_tostring(PathObject &folder, char *dest);
/* The record of an existing folder named by a full name in any form, its
   native name cached. 0, or -1 when it is no folder. */
qerr pathobject_fromstring(PathObject &out, const char *fullname);
/* The folder record and file name (PATH_FILENAME_MAX, may be null) of an
   existing item as path_frompathname gives them; with
   PATHOBJECT_PARSE_KEEPLINK a final link is the item itself. 0 or -1. */
enum : qlong { PATHOBJECT_PARSE_KEEPLINK = 1 };
qerr pathobject_parse(const char *fullname, PathObject &out, char *filename, qlong flags);

/* The records behind path_userfolder, path_desktopfolder and
   path_tempfolder (which makes the folder, emptied on the first use in
   the process), the bundle's resources folder, and the support folder
   (the first candidate that exists, as platform/README.md lists them).
   A record not yet in the table has id 0. -1, with an empty record, when
   the folder is missing or cannot be made. */
qerr pathobject_userfolder(PathObject &out);
qerr pathobject_desktopfolder(PathObject &out);
qerr pathobject_tempfolder(PathObject &out);
qerr path_getresourcespathobject(PathObject &out);
qerr path_getplugpaths(PathObject &out);

/* The record of the folder that holds the application file, found from
   the running code (here the running executable, or the executable given),
   its file name kept for path_juv_getapppath. An empty record (id 0), with
   a message posted, when it cannot be found. */
PathObject path_juv_apppath();
PathObject path_juv_apppath_of(const std::string &executable);

/* The symbol of the name lower-cased and reversed: the key of a record. */
symbol *pathobject_revlowerhash(const char *name);

/* The table's slot count, highest slot in use and number of folders held. */
qlong path_tablesize();
qlong path_tablehighest();
qlong path_tablecount();

/* Withdraws the id of a folder the process made for itself and has
   deleted (a collective's temporary folder), so that its slot serves
   again: folders made anew for each use would otherwise fill the table.
   No other folder's id is ever withdrawn; the id must no longer be held. */
void path_release(int16_t id);

} // namespace qor
