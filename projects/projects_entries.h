/*
** projects/projects_entries.h
** The entries of this folder that start-up, shut-down and the boot of
** lower folders reach: its _init, _initclass and _shutdown functions.
*/
#pragma once

#include "qor/types.h"

extern "C" {

/* Collectives and packages: start-up and shut-down steps, and the
   packages' subfolders of a given name. */
void xpcoll_init();
void xpcoll_close();
void packages_startup();
qlong packages_getsubfolders(const char *name, qlong *count, short **paths);
/* The folders of that name in the installation's support folder, then in
   the packages: their count and a new array (sysmem_freeptr). */
qlong packages_createsubpathlist(const char *foldername, qlong flag, int16_t **paths);
/* The installed package of a name, any letter case (none is installed
   yet: 0); entering the packages' folders in the search path (none to
   enter). */
int16_t packages_getpackagepath_caseinsensitive(const char *name);
void packages_path_build();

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
