/*
** projects/project/project_export.cpp
** Exporting a project's one top-level patcher as a device document: the
** project must have exactly one top-level item and a device kind, and the
** command is enabled only for an item whose file can be located and that
** is not the device patcher's own.
*/
#include "projects/project/project_internal.h"

#include "qor/post.h"
#include "qor/symbol.h"

namespace qor::project {
namespace {

DataSpec *only_toplevel(ProjectRecord *x, int *count) {
    DataSpec *found = nullptr;
    *count = 0;
    project_iterate_specs(x, [&](DataSpec *d) {
        if (d->toplevel) {
            ++*count;
            found = d;
        }
        return 0;
    });
    return *count == 1 ? found : nullptr;
}

} // namespace

qlong project_exportqdev_enabled(ProjectRecord *x) {
    int count = 0;
    DataSpec *d = only_toplevel(x, &count);
    if (!d || is_own_item(x, d))
        return 0;
    char name[PATH_CHARS_MAX];
    int16_t folder = 0;
    qlong local = d->local;
    return project_locate_dataspec(x, d, name, &folder, &local) == QERR_NONE ? 1 : 0;
}

qlong project_do_exportqdev(ProjectRecord *x) {
    int count = 0;
    if (!only_toplevel(x, &count)) {
        object_error(nullptr, "Project needs to have exactly one top-level patcher.");
        return -1;
    }
    if (x->devtype == 0) {
        object_error(nullptr, "Please define a Qor for Rira device type in the Project Inspector");
        return -1;
    }
    // Writing the device document needs the frozen device's bytes, which
    // the project's "buildtohandle" does not build yet: saying so beats
    // writing a patcher document under a device's name.
    object_error(nullptr, "project %s: devices cannot be built from projects yet", x->name->name);
    return -1;
}

} // namespace qor::project
