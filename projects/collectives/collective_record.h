/*
** projects/collectives/collective_record.h
** The record of an open collective (class "xpcoll"): its name, where its
** bytes are, its volume, its directory and its reference count. Shared by
** the collective's files only.
*/
#pragma once

#include "projects/collectives/collective_directory.h"

#include "qor/object.h"
#include "qor/sysfile.h"

#include <string>
#include <vector>

namespace qor {

struct CollectiveRecord {
    object ob;
    symbol *name;
    int16_t folder;   // the folder of its file; kCollectiveInMemory when none
    int16_t volume;   // the positive path id its files are found under
    filehandle file;  // open while the collective is; over memory when it has no folder
    std::vector<CollectiveEntry> *entries;
    qlong refcount;
    qlong loading;    // 1 while its patchers load
    int16_t tempfolder; // where its extracted files lie; 0 when none
    symbol *tempname;   // that folder's name in the collectives' folder
    std::vector<std::string> *extracted; // lookup names of the files there
};

/* The folder id of a collective that has no file of its own. */
constexpr int16_t kCollectiveInMemory = 32767;

/* Makes the class once; the volumes start again at the first when no
   collective is open. */
void collective_initclass();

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
void collective_loadpatchers(CollectiveRecord *c, qlong argc, atom *argv);

/* Assets (collective_assets.cpp): the folder that holds every
   collective's temporary folder, made at start-up (0 when it could not
   be); the entries flagged for it copied to the collective's own folder;
   whether a name was copied there; and removing that folder. */
int16_t collective_tempparent();
void collective_extractassets(CollectiveRecord *c);
bool collective_extracted(CollectiveRecord *c, const char *name);
void collective_removetemp(CollectiveRecord *c);

/* A handle on an entry's bytes, holding the collective until it closes. */
qerr collective_openentry(CollectiveRecord *c, const CollectiveEntry &e, filehandle *fh);

} // namespace qor
