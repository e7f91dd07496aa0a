/*
** files/paths/paths_hooks.h
** What the path layer asks of the folders above it: the current project
** (projects), the folder services of the windows layer, the content
** index's form of a name (browser), and the packages. Each folder fills
** its slots when the library loads; a slot left empty means that folder
** is absent, and the path layer does the least it can alone, as noted.
*/
#pragma once

#include "qor/types.h"

namespace qor {

struct PathsHooks {
    // The project of the object that caused the current event, or null.
    // Null: no project is ever current.
    void *(*event_getproject)(void *ignored);
    // The default folder of projects (device 0) or of device projects
    // (device 1) as a preference reads it into text (PATH_CHARS_MAX), and
    // set from a preference's text, which is rewritten to the folder kept.
    // Null: the preference holds the text it was given.
    void (*project_getdefaultpotentialpath)(char *text, qlong device);
    void (*project_setdefaultpotentialpath)(char *text, qlong device);
    // That folder's path id; 0 when not known. Null: none is.
    int16_t (*project_getdefaultpotentialvol)(qlong device);
    // The user's Application Support folder. Null: none is known, so the
    // preferences folder and everything in it are missing.
    qerr (*appsupportfolderpath)(int16_t *path);
    // The system's folder of data shared by its users; 0 when there is
    // none. Null: there is none.
    void (*usersharedfolderpath)(int16_t *path);
    // Deletes a subfolder with all it holds; 0 on success. Null: the path
    // layer's own path_deletefolder.
    qerr (*deletefolder)(int16_t path, const char *name);
    // The content index's form of a name into dest (PATH_CHARS_MAX).
    // Null: the name unchanged.
    void (*pathname_conform)(const char *name, char *dest);
    // The folder of the installed package of that name, any letter case;
    // 0 when none. Null: no package is installed.
    int16_t (*packages_getpackagepath_caseinsensitive)(const char *name);
    // Enters the enabled packages' folders in the search path. Null:
    // nothing to enter.
    void (*packages_path_build)();
    // The chosen interface language's own packages (its folder's
    // "packages"), read once. Null: the language brings none.
    void (*packages_settranslation)(const char *name, int16_t folder);
    // A file stored in the open collective of a volume (a positive path
    // id): a handle on its bytes, 0 or an error. Null: no collective is
    // open, and no such file is found.
    qerr (*collective_openfile)(const char *name, int16_t volume, struct _filestruct **fh,
                                qlong perm);
    // The type of a file stored in the collective of a volume: 0 or -1.
    // Null: none is found.
    qerr (*collective_gettype)(const char *name, int16_t volume, uint32_t *type);
    // Whether the collective of a volume is marked as a source of
    // resources. Null: none is.
    qlong (*collective_isresource)(int16_t volume);
    // The folder and file name (PATH_FILENAME_MAX) of the collective open
    // as a volume: 0, or -1 when none is. Null: none is open.
    qerr (*collective_location)(int16_t volume, int16_t *path, char *name);
    // The content index told of the search path's changes: a folder that
    // joined or left it, a file added or removed (0, or -1 when the index
    // keeps no such file), a batch of additions begun (1) or ended (0),
    // its notifications off (0) during a rescan and on (1) after it, and a
    // change of interface language, which remakes it at the next start.
    // Null: there is no index to tell.
    qerr (*index_addfolder)(int16_t path);
    void (*index_removefolder)(int16_t path);
    qerr (*index_addfile)(const char *fullpath);
    qerr (*index_removefile)(const char *fullpath);
    void (*index_transaction)(qlong start);
    void (*index_enablenotifications)(qlong enable);
    void (*index_setdroponquit)();
};

PathsHooks &paths_hooks();

} // namespace qor
