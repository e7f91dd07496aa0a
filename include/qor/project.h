/*
** qor/project.h
** Projects: opening a project file, the project of the event in
** progress, finding files on a project's behalf, a project's patcher
** items, its folder, the default folders of projects and device
** projects, and the device projects a device patcher owns.
*/
#ifndef QOR_PROJECT_H
#define QOR_PROJECT_H

#include "qor/types.h"

QOR_BEGIN_DECLS

struct _dictionary;

/* Opens the project file `name` in the folder, or shows the open project
   of that file; null when it cannot be opened (the reason is posted). */
QOR_API object *project_load(const char *name, int16_t path);
/* Frees the project and loads its file again, by a deferred call. */
QOR_API void project_reload(object *project);
/* The project of the event in progress, or null; *patcher (when given)
   the top-level patcher examined last. */
QOR_API void *event_getproject(void *patcher);

/* The project's search for a file by name (PATH_CHARS_MAX bytes, which may
   gain a suffix): 0 with its folder and type, -1 with the name as given. */
QOR_API qerr project_object_locatefile(object *project, char *name, int16_t *path,
                                       uint32_t *type, const uint32_t *typelist, int16_t count,
                                       qlong flags);
/* The patcher item of that name (any letter case) opened, or the one
   open; null when there is none. */
QOR_API object *project_open_patcher(object *project, const char *name, qlong vis);
/* The project folder's path id; 0 when it has none, 0x7fff for a device
   project that keeps its files inside its device. */
QOR_API int16_t project_getprojectfolder(object *project);
/* 1 for a project of a device patcher. */
QOR_API qlong project_is_device(object *project);

/* The default folders: of the project's kind (projects when null); made
   from a parent folder; the preferences' setter (the text rewritten in
   place, PATH_CHARS_MAX bytes) and getter; the cached folder, 0 when not
   set. */
QOR_API int16_t project_get_defaultpath(object *project);
QOR_API int16_t project_setdefaultpath(int16_t parent, qlong device);
QOR_API void project_setdefaultpotentialpath(char *text, qlong device);
QOR_API void project_getdefaultpotentialpath(char *text, qlong device);
QOR_API int16_t project_getdefaultpotentialvol(qlong device);

/* Device projects: from the document saved inside the device, or new and
   empty; their owner; embedding one in its patcher. */
QOR_API object *project_newfrompatcherdictionary(object *patcher, struct _dictionary *document);
QOR_API object *project_newfromdevicepatcher(symbol *name, object *patcher);
QOR_API void project_setowner(object *project, object *patcher);
QOR_API void project_embed_in_existing_patcher(object *project, object *patcher);

/* Consolidates (1) or deconsolidates (0) the project's files in place;
   with the snapshot flag, writes a zipped consolidated copy chosen in the
   save dialog instead. 0. */
QOR_API qlong project_consolidate(object *project, qlong consolidate, qlong snapshot);
/* A copy of the project folder under the new name in the folder (0: the
   default projects folder), as a new project the caller frees; null when
   the name or the place is refused (posted). */
QOR_API object *project_clone(object *project, const char *newname, int16_t folder);
/* Unpacks a zipped project into the default projects folder and opens
   it, unless the application's "openqorzip" is off; the opened project or
   null. */
QOR_API object *project_unpack(const char *name, int16_t path);

QOR_END_DECLS

#endif
