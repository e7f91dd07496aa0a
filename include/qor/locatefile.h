/*
** qor/locatefile.h
** Finding a file named without a folder: in the collective being loaded,
** the current project, as a full path name, the open collectives, the
** folder of the patcher being loaded, the default path and the search
** path's cache, by name and type list, trying the suffixes of the listed
** types when the name has none. Main thread only.
**
** A name buffer holds PATH_CHARS_MAX bytes; a search may rewrite it (a
** full path name becomes its last component, a tried suffix is appended,
** the file's own spelling is given). A type list of count 0 or less takes
** any type; otherwise the file's type must be listed, and the list's
** order is the order of preference.
*/
#ifndef QOR_LOCATEFILE_H
#define QOR_LOCATEFILE_H

#include "qor/pathlist.h"
#include "qor/types.h"

QOR_BEGIN_DECLS

/* Flags of locatefile_extended_flags. */
enum {
    LOCATEFILE_NO_COLLECTIVES = 1,   /* the open collectives are not searched */
    LOCATEFILE_COLLECTIVE_ONLY = 2,  /* after the collectives only the support list */
    LOCATEFILE_SKIP_DEFAULT = 8      /* start at the search-path cache */
};

/* The main search. 0 when found, with the folder and the type; nonzero
   otherwise, the name as it was given. */
QOR_API qerr locatefile_extended(char *name, int16_t *path, uint32_t *type,
                                 const uint32_t *typelist, int16_t count);
/* The same without the collective being loaded; the current project
   answers unless LOCATEFILE_COLLECTIVE_ONLY is set. */
QOR_API qerr locatefile_extended_flags(char *name, int16_t *path, uint32_t *type,
                                       const uint32_t *typelist, int16_t count, qlong flags);
/* The same without the project: 0 or 1. */
QOR_API qerr locatefile_extended_flags_internal(char *name, int16_t *path, uint32_t *type,
                                                const uint32_t *typelist, int16_t count,
                                                qlong flags);

/* Older searches, along the default list and then the search list,
   without the cache. A message-buffer file ('qorb' or 'TEXT'; *binary 1
   for 'qorb'): 0 or 1. */
QOR_API qerr locatefile(char *name, int16_t *path, int16_t *binary);
QOR_API qerr path_searchqorfile(t_pathlink *list, char *name, int16_t *path, int16_t *binary);
/* Any file, first as a full path name, links followed; its name is
   copied to `found` (PATH_FILENAME_MAX). 0 or 1. */
QOR_API qerr locateanyfile(const char *name, char *found, int16_t *path);
/* A file of one type (any when 0) and creator (any when 0). 0 or 1. */
QOR_API qerr locatefiletype(char *name, int16_t *path, uint32_t type, uint32_t creator);
/* A file of a listed type in the default list, then the search list. */
QOR_API qerr locatefilelist(char *name, int16_t *path, uint32_t *type, const uint32_t *typelist,
                            int16_t count);
/* As a full path name, in the open collectives, or in the given list. */
QOR_API qerr locatefile_pathlist(t_pathlink *list, char *name, int16_t *path, uint32_t *type,
                                 const uint32_t *typelist, int16_t count);
/* In the default list, directly or with a suffix of a listed type: 0 or
   -1. */
QOR_API qerr path_locatefile_defaultsearchpath(char *name, int16_t *path, uint32_t *type,
                                               const uint32_t *typelist, int16_t count);

/* Building blocks. path_findfile: 0 with the type when the file in the
   folder matches the creator (0: any) and the list; a link is refused
   unless `follow` is set, else its target is taken (name and path then
   the target's). path_searchfilelist: the first folder of the list where
   path_findfile succeeds; 1 when none. path_searchpathname: the name as
   a full path name; -1 for a name without separators. */
QOR_API qerr path_findfile(char *name, int16_t folder, int16_t *path, uint32_t *type,
                           const uint32_t *typelist, uint32_t creator, int16_t count, qlong follow);
QOR_API qerr path_searchfilelist(t_pathlink *list, char *name, int16_t *path, uint32_t *type,
                                 const uint32_t *typelist, uint32_t creator, int16_t count,
                                 qlong follow);
QOR_API qerr path_searchpathname(char *name, int16_t *path, uint32_t *type,
                                 const uint32_t *typelist, uint32_t creator, int16_t count);
/* The name with a suffix of a listed type appended, found in the list (or
   the open collectives); the name then carries the suffix. 0 or 1. */
QOR_API qerr path_pathlistextendedsearch(t_pathlink *list, char *name, int16_t *path,
                                         uint32_t *type, const uint32_t *typelist, int16_t count);
QOR_API qerr path_xpcollextendedsearch(char *name, int16_t *path, uint32_t *type,
                                       const uint32_t *typelist, int16_t count,
                                       qlong *provisional);

/* The item named (in the folder, or by full path name for folder 0):
   0 with its folder and own name; for a link, its target's (chains
   followed); for a folder, the folder itself and an empty name. -1 when
   the item or its target cannot be reached. path_resolvefile_pack with
   `packages` 0 treats a link to a package as a link to a folder. */
QOR_API qerr path_resolvefile(char *name, int16_t folder, int16_t *path);
QOR_API qerr path_resolvefile_pack(char *name, int16_t folder, int16_t *path, qlong packages);
/* The name in composed Unicode form, in place. */
QOR_API void locatefile_conformname(char *name);

/* 0 when the file found now (collectives aside, any type) is that name in
   that folder, or is not found; else the folder where it lies now. */
QOR_API int16_t updatepath_pathhaschanged(const char *name, int16_t folder);
/* The extra folders of the work in progress (an open collective's
   temporary folder, or the current project's folders): their count, and
   a new array the caller frees with sysmem_freeptr. 0 and null when none
   apply. */
QOR_API qlong path_getsearchpath_forcontext(qlong *count, int16_t **paths);
/* The program's full name of the file found by name, else of a search
   folder of that name, else of the existing item the name names. 0, or
   nonzero when none applies. */
QOR_API qerr path_absolutepath(symbol **out, symbol *name, const uint32_t *typelist,
                               int16_t count);
/* "file://" and the found file's root-form path with spaces as %20, then
   any "#..." (else "?...") part of the name. `url` holds PATH_CHARS_MAX
   bytes. 0, or -1 when not found. */
QOR_API qerr path_tourl(const char *name, char *url);

/* The slow search: with it on, names the cache does not hold are looked
   for folder by folder along the search list. Off by default. */
QOR_API void locatefile_setslowsearch(qlong on);
QOR_API qlong locatefile_getslowsearch(void);

QOR_END_DECLS

#endif
