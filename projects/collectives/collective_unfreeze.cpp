/*
** projects/collectives/collective_unfreeze.cpp
** Unfreezing a device: the files its collective carries go into its
** project folder, but only once every conflict with the files already
** there has been decided; until then nothing at all is written.
*/
#include "projects/collectives/collective.h"
#include "projects/collectives/collective_merge.h"
#include "projects/collectives/collective_rebuild.h"
#include "projects/collectives/collective_record.h"

#include "core/classes/class_record.h"
#include "patcher/patchers/patcher_project.h"

#include "qor/attr.h"
#include "qor/class.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/symbol.h"

#include <cstring>
#include <string>

namespace qor {
namespace {

constexpr const char *kZipFolder = "/zipfolder";

// Zipped folders go straight into the project folder, through the
// archive's checked extraction and under plain folder names only.
void unzip_folders(CollectiveRecord *c, int16_t project) {
    const size_t n = std::strlen(kZipFolder);
    const std::vector<CollectiveEntry> entries = *c->entries;
    for (const CollectiveEntry &e : entries) {
        if (e.lookup.size() <= n || e.lookup.compare(e.lookup.size() - n, n, kZipFolder) != 0)
            continue;
        const std::string folder = e.filename.substr(0, e.filename.size() - n);
        if (collective_plainname(folder))
            xpcoll_unzipfolder(&c->ob, folder.c_str(), project);
        else
            error("xpcentry_merge: can't open entry %s\n", e.filename.c_str());
    }
}

const char *device_name(object *device) {
    symbol *name = device ? object_attr_getsym(device, gensym("name")) : nullptr;
    return name && name->name[0] ? name->name : "device";
}

qlong unfreezedevice_msg(CollectiveRecord *c, object *device, object *project) {
    return xpcoll_unfreezedevice(&c->ob, device, project);
}

} // namespace

void collective_addunfreezemethod(qorclass *c) {
    class_addmethod(c, as_method(unfreezedevice_msg), "unfreezedevice", ATOM_CANT, 0);
}

} // namespace qor

using namespace qor;

extern "C" {

qlong xpcoll_unfreezedevice(object *collective, object *device, object *project) {
    CollectiveRecord *c = collective_record(collective);
    if (!c || !c->entries || !device || !project)
        return -1;
    xpcoll_reference(collective);
    post("unfreezing device...");
    const int16_t folder =
        int16_t(reinterpret_cast<intptr_t>(object_method(project, gensym("getprojectpath"))));
    // The files land in the project folder: the merge's base is its parent.
    char name[PATH_FILENAME_MAX] = "";
    int16_t parent = 0;
    if (!folder || folder == kCollectiveInMemory ||
        path_getname(folder, name, &parent) != QERR_NONE || !parent) {
        xpcoll_dereference(collective);
        error("%s has no project folder and cannot be unfrozen", device_name(device));
        return -1;
    }
    xpcoll_initmerge(collective, 0);
    if (xpcoll_numunresolvedconflicts(collective)) {
        xpcoll_dereference(collective);
        error("%s has new unresolved conflicts and cannot be unfrozen", device_name(device));
        return -1;
    }
    // Only once the unfreeze goes ahead: a refused one writes nothing.
    unzip_folders(c, folder);
    object_method(device, gensym("setcoll"), nullptr);
    xpcoll_merge(collective, device, parent, name, 2);
    xpcoll_dereference(collective);
    jpatcher_setcansave(device, 1);
    post("unfreeze complete");
    return 0;
}

} // extern "C"
