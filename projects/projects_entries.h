/*
** projects/projects_entries.h
** The entries of this folder that start-up, shut-down and the boot of
** lower folders reach: its _init, _initclass and _shutdown functions.
*/
#pragma once

#include "qor/dictionary.h"
#include "qor/types.h"

extern "C" {

/* Collectives and packages: start-up and shut-down steps. */
void xpcoll_init();
void xpcoll_close();
void packages_startup();

/* Packages (packages/): the folders of a name as a count and a new array
   (sysmem_freeptr), flags as packages_createsubpathlist; the start-up
   folders' form of it (flags 0); the table build, the rebuild that tells
   the Extras menu and (notify) the package manager page; the interface
   language's packages. */
qlong packages_createsubpatharray(const char *name, qlong flags, int16_t **paths);
qlong packages_getsubfolders(const char *name, qlong *count, short **paths);
int16_t packages_getpackagepath_caseinsensitive(const char *name);
void packages_path_build();
void packages_rebuild(qlong notify);
void packages_settranslation(const char *name, int16_t folder);
const char **packages_getsearchpaths();
/* Enable state, active domain (0, 1 restart needed, -1) and the other
   questions the rest of the system asks. */
qlong packages_getenable(const char *name);
qlong packages_getactivedomain(const char *name);
void packages_enablepackage_internal(const char *name, qlong state, qlong notify);
qlong packages_setactivedomain(const char *name, qlong domain);
symbol *packages_getpackagename_frompath(int16_t path);
qlong packages_containslesson(int16_t package);
dictionary *packages_cloneinfo(qlong versions_only);
dictionary *packages_getserverpackages();
qlong packages_hasupdates();
/* Whether the start-up pass of the installer is running; whether the
   package folder holds what cannot be unloaded, so a change waits for a
   restart; the lesson browser asked to rescan. */
qlong packages_startup_running();
qlong packages_needsrestart(int16_t folder);
void packages_harvestlessons();
/* Installing the archive file of that name in that folder: 0 installed,
   1 put off until the next start, -1 refused or failed. Removing an
   installed package: 0 removed, 1 at the next start, -1 refused or
   failed. Whether an installed package changed after it was installed. */
qlong packages_unpack(const char *name, int16_t path, qlong replace, qlong mark);
qlong packages_removepackage(symbol *name);
qlong packages_ismodified(const char *name);
/* The package roots and their watcher, set up once on first use; the
   package manager page told that the packages changed. */
void packages_initpaths();
void packages_notifymanager();

/* The project class and its category table, made by the object system's
   boot and released at its shut-down (project/project_api.cpp). */
void project_init();
qerr project_shutdown();

} // extern "C"

namespace qor {

/* The collectives' services in the hook tables of the path layer, the
   file search and the document loader (collective_services.cpp). */
void collective_install_hooks();
/* The projects' services in the hook tables of the path layer, the file
   search, the document loader and the patcher (project/project_hooks.cpp). */
void project_install_hooks();

} // namespace qor
