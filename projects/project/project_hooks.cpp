/*
** projects/project/project_hooks.cpp
** The projects' services handed down to lower folders: the current
** project's search and search folders to the file search, opening a
** project file to the loader, and the device project a device patcher
** makes to the patcher.
*/
#include "projects/project/project_internal.h"
#include "projects/projects_entries.h"

#include "files/loading/loading_hooks.h"
#include "files/paths/paths_hooks.h"
#include "files/search/locate_hooks.h"
#include "patcher/patchers/patchers_hooks.h"
#include "patcher/recovery/recovery_hooks.h"

#include "qor/dictionary.h"
#include "qor/hashtab.h"
#include "qor/loader.h"
#include "qor/obex.h"
#include "qor/project.h"
#include "qor/symbol.h"

namespace {

qerr locate(void *project, char *name, int16_t *path, uint32_t *type, const uint32_t *typelist,
            int16_t count, qlong flags) {
    return project_object_locatefile(static_cast<object *>(project), name, path, type, typelist,
                                     count, flags);
}

void searchpath(void *project, qlong *count, int16_t **paths) {
    *count = 0;
    *paths = nullptr;
    if (qor::project::ProjectRecord *x = qor::project::record(project))
        qor::project::project_getsearchpath(x, count, paths);
}

// The device's name, kept on its patcher where the project looks for it.
symbol *device_name(object *patcher, symbol *given) {
    symbol *name = nullptr;
    if (object_obex_lookupsym(patcher, gensym("##devicename##"), &name) == QERR_NONE && name &&
        name->name[0])
        return name;
    if (!given || !given->name[0]) {
        symbol *stored = nullptr;
        dictionary *info = fileutils_get_qdev_info();
        if (info && dictionary_getsym(info, gensym("name"), &stored) == QERR_NONE)
            given = stored;
    }
    if (given && given->name[0])
        object_obex_storeflags(patcher, gensym("##devicename##"), given, HASHTAB_REFERENCE);
    return given;
}

object *device_project(object *patcher, dictionary *saved, symbol *name) {
    if (!patcher)
        return nullptr;
    name = device_name(patcher, name);
    if (saved)
        return project_newfrompatcherdictionary(patcher, saved);
    return name && name->name[0] ? project_newfromdevicepatcher(name, patcher) : nullptr;
}

object *restored_patcher(object *project, const char *name) {
    return project_open_patcher(project, name, 0);
}

} // namespace

namespace qor {

void project_install_hooks() {
    locate_hooks().project_locatefile = locate;
    locate_hooks().project_searchpath = searchpath;
    loading_hooks().project_load = project_load;
    loading_hooks().project_unpack = project_unpack;
    patchers_hooks().project_new = device_project;
    recovery_hooks().project_open_patcher = restored_patcher;
    PathsHooks &paths = paths_hooks();
    paths.project_getdefaultpotentialpath = project_getdefaultpotentialpath;
    paths.project_setdefaultpotentialpath = project_setdefaultpotentialpath;
    paths.project_getdefaultpotentialvol = project_getdefaultpotentialvol;
}

} // namespace qor
