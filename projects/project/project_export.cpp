/*
** projects/project/project_export.cpp
** Exporting a project's one top-level patcher as a device document: the
** project must have exactly one top-level item and a device kind, and the
** command is enabled only for an item whose file can be located and that
** is not the device patcher's own. The patcher is loaded from its file,
** given a device project of its own holding the rest of the project, and
** saved frozen under the name chosen, which packs it with that project
** inside; the loaded patcher goes with its device project afterwards.
*/
#include "projects/project/project_internal.h"

#include "patcher/attributes/patcher_attributes.h"
#include "patcher/patchers/patcher_record.h"

#include "qor/dictionary.h"
#include "qor/eventcontext.h"
#include "qor/fileformat.h"
#include "qor/filedialog.h"
#include "qor/loader.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/patcherfile.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/project.h"
#include "qor/symbol.h"
#include "qor/translation.h"
#include "qor/utils.h"

#include <string>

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

constexpr uint32_t kDeviceType = FOURCC('q', 'd', 'e', 'v');

// The item's patcher loaded from its file inside the project's context,
// so that what it uses is found as the project finds it; null for the
// device patcher's own item, a file that cannot be found or is no patcher.
object *load_toplevel(ProjectRecord *x, DataSpec *d) {
    char name[PATH_CHARS_MAX];
    int16_t folder = 0;
    qlong local = d->local;
    uint32_t type = 0;
    if (is_own_item(x, d) || project_locate_dataspec(x, d, name, &folder, &local) != QERR_NONE)
        return nullptr;
    fileformat_filetype(name, folder, &type, nullptr, 0, 1);
    if (!opens_as_document(type))
        return nullptr;
    eventcontext_begin(EVENTCONTEXT_UNKNOWN, 0, nullptr, x);
    object *p = primload_type(name, folder, type);
    eventcontext_end();
    // The patcher is about to own a project of its own: it must not keep
    // this one, which embedding would free.
    if (p)
        jpatcher_setproject(p, nullptr);
    return p;
}

// The device document's name and folder, asked for with the project's
// name proposed; false when cancelled.
bool choose_device_file(ProjectRecord *x, std::string &chosen, int16_t &folder) {
    char name[PATH_CHARS_MAX];
    snprintf_zero(name, sizeof name, "%s.qdev", x->name->name);
    const uint32_t types[1] = {kDeviceType};
    uint32_t type = kDeviceType;
    saveas_promptset(str_tr("Export as Qor for Rira Device..."));
    saveas_autoextension(1);
    saveas_setselectedtype(kDeviceType);
    dialog_setkey(kDeviceType);
    if (saveasdialog_extended(name, &folder, &type, types, 1) != QERR_NONE || !name[0])
        return false;
    chosen = name;
    return true;
}

// The device project of the loaded patcher, taking over the project's
// place, kind, annotation and development path, its search path and its
// contents but for the top-level item.
bool make_device_project(ProjectRecord *x, object *patcher, const std::string &name) {
    dictionary *built = serialize(x, true);
    if (!built)
        return false;
    ProjectRecord *y = record(project_newfromdevicepatcher(gensym(name.c_str()), patcher));
    if (!y) {
        object_free(built);
        return false;
    }
    y->folder = x->folder;
    y->devtype = x->devtype;
    y->browsertext = x->browsertext;
    y->readonly = x->readonly;
    y->devpathtype = x->devpathtype;
    y->devpath = x->devpath;
    y->devfolder = 0;
    // A device whose value is cleared: the patcher saves as a device.
    object_obex_storeflags(patcher, gensym("##qdev##"), nullptr, HASHTAB_REFERENCE);
    read_searchpath_and_contents(y, built);
    object_free(built);
    return true;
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
    object *p = load_toplevel(x, only_toplevel(x, &count));
    if (!p)
        return 0;
    std::string chosen;
    int16_t folder = 0;
    if (choose_device_file(x, chosen, folder) && make_device_project(x, p, chosen)) {
        object_obex_storelong(p, gensym("frozen"), 1);
        jpatcher_saveto(p, nullptr, chosen.c_str(), folder, 0);
    }
    object_free(p);
    return 0;
}

} // namespace qor::project
