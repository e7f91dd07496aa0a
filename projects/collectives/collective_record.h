/*
** projects/collectives/collective_record.h
** The record of an open collective (class "xpcoll"): its name, where its
** bytes are, its volume, its directory and its reference count. Shared by
** the collective's files only.
*/
#pragma once

#include "projects/collectives/collective_directory.h"

#include "files/search/path_cache.h"

#include "qor/clock.h"
#include "qor/object.h"
#include "qor/sysfile.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace qor {

struct CollectiveRecord {
    object ob;
    symbol *name;
    int16_t folder;   // the folder of its file; kCollectiveInMemory when none
    int16_t volume;   // the positive path id its files are found under
    filehandle file;  // open while the collective is; over memory when it has no folder
    std::vector<CollectiveEntry> *entries;
    // Lookup name to the first entry not hidden that holds it: the first
    // entry wins every lookup, and a search costs no walk of the entries.
    std::unordered_map<std::string, size_t> *byname;
    int16_t loadflags;
    std::vector<atom> *loadargs; // kept while its patchers load
    qlong loading;    // 1 while its patchers load
    qlong refcount;
    // Takes each patcher it loads instead of "frontcoll" when both are set.
    void (*clientcallback)(void *data, object *collective, object *patcher);
    void *clientdata;
    qlong flags;      // bit 0: hidden from lookups by name
    qlong conflicts, unresolved, countsstale;
    qorclock *closeclock; // only a collective made from named data has one
    int16_t tempfolder; // where its extracted files lie; 0 when none
    symbol *tempname;   // that folder's name in the collectives' folder
    t_pathcache_fast *tempindex; // the files of that folder and its subfolders
    // While written to a file of its own: the file's name and folder, the
    // temporary file beside it that takes its place only when the whole
    // collective was written, and whether any write failed.
    symbol *writename;
    symbol *writetemp;
    int16_t writefolder;
    qlong writefailed;
};

/* Bit of a collective's flags. */
constexpr qlong kCollectiveHidden = 1;

/* The folder id of a collective that has no file of its own. */
constexpr int16_t kCollectiveInMemory = 32767;

/* Makes the class once. */
void collective_initclass();

/* A new collective in the registry under the next free volume (0 for
   one being written), with an empty directory; null when it cannot be
   made, the handle then still the caller's. */
CollectiveRecord *collective_make(const char *name, int16_t folder, filehandle fh,
                                  bool writing);
/* Frees a collective made here (its handle closed unless detached). */
void collective_destroy(CollectiveRecord *c);

/* Appends an entry and keeps the name index; the entry's position. */
size_t collective_addentry(CollectiveRecord *c, CollectiveEntry e);
/* Builds the name index anew after entries changed names or flags. */
void collective_reindex(CollectiveRecord *c);
/* Lower-cased copy. */
std::string collective_fold(const std::string &name);

/* The record of an object of class "xpcoll", or null for anything else. */
CollectiveRecord *collective_record(object *x);

/* The open collectives, oldest first. */
std::vector<CollectiveRecord *> &collective_registry();

/* The entry found by lookup name (folded here; hidden entries never
   match) and, when type is nonzero, by type; a null name answers the
   first main entry. Null when none. */
const CollectiveEntry *collective_findentry(CollectiveRecord *c, const char *name,
                                            uint32_t type);

/* Opens the patchers of a collective that are opened with it. */
void collective_loadpatchers(CollectiveRecord *c, int16_t flags, qlong argc, atom *argv);

/* Assets (collective_assets.cpp): the folder that holds every
   collective's temporary folder, made at start-up (0 when it could not
   be); the collective's own folder, made inside it; the assets copied
   there and the folder's index rebuilt; a name the index knows (written
   with its own spelling) with its folder and type; and removing the
   folder. */
int16_t collective_tempparent();
bool collective_maketempfolder(CollectiveRecord *c);
void collective_extractassets(CollectiveRecord *c);
bool collective_intemp(CollectiveRecord *c, const char *name, char *found, int16_t *folder,
                       uint32_t *type);
void collective_removetemp(CollectiveRecord *c);

/* Whether a name from collective bytes may be made into a file or folder
   name: not empty, not "." or "..", no "/", "\\" or zero byte. */
bool collective_plainname(const std::string &name);

/* Copies every byte left in one handle to the other; false when a read
   or a write fails. */
bool collective_copybytes(filehandle from, filehandle to);

/* A handle on an entry's bytes, holding the collective until it closes. */
qerr collective_openentry(CollectiveRecord *c, const CollectiveEntry &e, filehandle *fh);

} // namespace qor
