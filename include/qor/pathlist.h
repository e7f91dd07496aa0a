/*
** qor/pathlist.h
** Search-path lists: ordered lists of folders along which files are found
** by name (the search path, the default path, the start-up and help
** lists), their queries, the numbered path preference slots, and single
** files added to the search path. Main thread only.
*/
#ifndef QOR_PATHLIST_H
#define QOR_PATHLIST_H

#include "qor/atomarray.h"
#include "qor/types.h"

QOR_BEGIN_DECLS

/* One folder of a list, owned by the list. `root` is the folder given to
   the build that found this one (itself for a folder added by itself);
   `parent` the folder whose scan found it (0 for one added by itself);
   `recursive` whether a folder added by itself brought its subfolders
   (1 for folders found by a scan). A folder occurs once in a list; the
   order of the nodes is the search order. */
typedef struct _pathlink {
    int16_t id;
    int16_t root;
    int16_t mark;
    struct _pathlink *next;
    int16_t parent;
    int16_t recursive;
} t_pathlink;

/* The process-wide lists, also bound (as t_pathlink **) to the symbols
   "__pathlist_search__", "__pathlist_startup__", "__pathlist_help__" and
   "__pathlist_default__". */
QOR_API t_pathlink **path_searchlist(void);
QOR_API t_pathlink **path_startuplist(void);
QOR_API t_pathlink **path_helplist(void);
QOR_API t_pathlink **path_defaultlist(void);

/* Building and removing. path_build appends the folder unless present,
   then with `recursive` every subfolder below it (a folder before its
   subfolders; names starting with '.' and "node_modules" skipped). A
   recursive build of a volume's root is refused with an error. */
QOR_API void path_build(t_pathlink **list, int16_t path, qlong recursive);
/* Removes the folder and every folder its build found. */
QOR_API void path_removefromlist(t_pathlink **list, int16_t root);
QOR_API void path_removepath(int16_t path);
/* Removes the folder's node, first (with `children`) every node found
   below it. */
QOR_API void path_remove(t_pathlink **list, int16_t path, qlong children);
/* Kind 0 start-up, 1 search, 3 help; a name that does not resolve, or
   another kind, does nothing. */
QOR_API void path_addnamed(qlong kind, const char *pathname, qlong recursive, qlong ignored);
QOR_API void path_removenamed(void *ignored, const char *pathname);
/* Builds into the search list; a nonzero slot also stores the folder. */
QOR_API void path_addpath(int16_t path, qlong recursive, qlong slot);
/* Builds the folder named by the full path name into the search list, as
   path_addnamed does for kind 1, and tells whether it is there now: 0, or
   -1 for a name that names no existing folder. Named by no description
   of its own: the form its neighbours give it. */
QOR_API qerr path_addsearchpath(const char *pathname, qlong recursive);
/* Kind 0 or 2 start-up, 1 search, 3 help. */
QOR_API void path_makefromsymbol(qlong kind, symbol *pathname, qlong recursive);
QOR_API void path_addtoskiplist(symbol *name);
QOR_API qlong path_checkskiplist(symbol *name);
/* 1 for names scans never enter: starting with '.', or "node_modules". */
QOR_API qlong path_folder_filtered_by_name(const char *name);
QOR_API qlong path_folder_filtered(int16_t path);

/* Queries. path_getnext: 0 with the first folder when *path is 0, else
   the one after it; -1 at the end or for a folder not in the list. */
QOR_API qerr path_getnext(t_pathlink *list, int16_t *path);
QOR_API qlong path_listcount(t_pathlink *list);
QOR_API void path_printlist(t_pathlink *list);
QOR_API void path_printnamed(const char *name);
/* Each full name followed by "\n", then a zero byte; the caller frees it
   with sysmem_freehandle. */
QOR_API char **path_tobuffer(t_pathlink *list);
/* The first search-list folder of that own name (case counts); 0, or -1. */
QOR_API qerr nameinpath(const char *name, int16_t *path);
/* The same among the root itself and the folders found directly below it. */
QOR_API qerr path_nameinpath(const char *name, int16_t root, int16_t *path);
/* A named folder of the installation: the support folder's subfolder, the
   application folder's subfolder, then the search list. 0, or -1. */
QOR_API qerr path_sysnameinpath(const char *name, int16_t *path);
QOR_API qlong path_insearchpath(int16_t path);
/* 1 when the folder is the ancestor or lies below it. */
QOR_API qlong path_inpath(int16_t path, int16_t ancestor);

/* Path preferences: kind 0 start-up, 1 the numbered search slots, 3 help. */
QOR_API void path_setprefstring(qlong kind, qlong slot, symbol *path, qlong flags, symbol *label,
                                qlong ignored);
QOR_API qlong path_expandsearchnames(qlong slot);
/* 1 when the answer is "<none>", else 0. */
QOR_API qlong path_getprefstring(qlong kind, qlong slot, symbol **path);
QOR_API void path_getpreflabel(qlong kind, qlong slot, symbol **label);
QOR_API void path_getprefflags(qlong kind, qlong slot, qlong *flags);
QOR_API qlong path_getprefsize(qlong kind);
QOR_API void path_setpermanent(void);

/* The application object's "setsearchpath", "setsearchpath_nonrecursive",
   "sethelppath" and "setactionpath". Always 0. */
QOR_API qerr path_setsearchpath(void *receiver, symbol *message, qlong argc, atom *argv);
QOR_API qerr path_sethelppath(void *receiver, symbol *path);
QOR_API qerr path_setactionpath(void *receiver, symbol *path);

/* Single files and folders added by users. */
QOR_API qerr path_addfile(const char *pathname);
QOR_API qerr path_removefile(const char *pathname);
QOR_API qlong path_addfiles(atomarray *files);
QOR_API qerr path_removefiles(atomarray *files);
QOR_API qlong path_addfolders(atomarray *folders);
QOR_API qlong path_canaddpath(int16_t path);
QOR_API qlong path_inprojectfolder(int16_t path);
QOR_API qlong path_inprojectfolder_test(int16_t path);
QOR_API qlong path_isknownlocation(int16_t path);

QOR_END_DECLS

#endif
