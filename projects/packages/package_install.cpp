/*
** projects/packages/package_install.cpp
** What installing and removing packages decides on: whether a package
** folder holds code that cannot be unloaded, so that a change to it waits
** for the next start, and the start-up pass that carries such changes out.
*/
#include "projects/packages/package_table.h"
#include "projects/projects_entries.h"
#include "projects/projects_hooks.h"

#include "qor/object.h"
#include "qor/path.h"
#include "qor/startup.h"

#include <cstring>

namespace {

bool s_startup_running = false;

// External objects and class archives stay loaded until the program quits.
bool holds_unloadable(int16_t folder, int depth) {
    if (depth > 32)
        return false;
    t_folder_iterator *it = path_openfolder(folder);
    uint32_t type = 0;
    char name[PATH_FILENAME_MAX];
    bool found = false;
    while (!found && it && path_foldernextfile(it, &type, name, 0)) {
        int16_t inner = 0;
        if (type == FOURCC('f', 'o', 'l', 'd')) {
            if (name[0] != '.' && path_getpath(folder, name, &inner) == QERR_NONE)
                found = holds_unloadable(inner, depth + 1);
        } else {
            found = type == FOURCC('i', 'L', 'a', 'X') || type == FOURCC('j', 'a', 'r', ' ');
        }
    }
    if (it)
        path_closefolder(it);
    return found;
}

} // namespace

extern "C" {

void packages_startup() {
    if (g_qor_safemode)
        return;
    s_startup_running = true;
    qor::packages::initpaths();
    s_startup_running = false;
}

qlong packages_startup_running() { return s_startup_running; }

qlong packages_needsrestart(int16_t folder) {
    if (!folder)
        return 0;
    for (const char *sub : qor::packages::search_folder_names()) {
        int16_t id = 0;
        if (path_getpath(folder, sub, &id) == QERR_NONE && holds_unloadable(id, 0))
            return 1;
    }
    return 0;
}

void packages_harvestlessons() {
    if (auto harvest = qor::projects_hooks().lessonbrowser_harvestlessons)
        harvest();
}

} // extern "C"
