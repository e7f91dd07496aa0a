/*
** projects/collectives/collective_services.cpp
** What the collectives lend the folders below: the path layer opens and
** types files of positive path ids through them, the file search asks
** the open collectives, the document loader opens collectives and the
** collective carried by a frozen device. Filled into their hook tables
** by this folder's entries.
*/
#include "projects/collectives/collective.h"
#include "projects/collectives/collective_loadsearch.h"
#include "projects/collectives/collective_record.h"

#include "files/loading/loading_hooks.h"
#include "files/paths/paths_hooks.h"
#include "files/search/locate_hooks.h"
#include "runtime/application/application_record.h"

#include "qor/attr.h"
#include "qor/message.h"
#include "qor/path.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <climits>
#include <cstring>

namespace qor {
namespace {

qerr search_open(char *name, int16_t *path, uint32_t *type, const uint32_t *typelist,
                 int16_t count, qlong *provisional) {
    return xpcoll_filesearch(name, 0, path, type, typelist, count, provisional);
}

qlong exclusive() { return g_qor_collective_exclusive; }

// The temporary folder of the collective a patcher was loaded from.
int16_t temppath(void *x) {
    auto *patcher = static_cast<object *>(x);
    if (!patcher || !object_attr_get(patcher, gensym("vol")))
        return 0;
    const qlong volume = object_attr_getlong(patcher, gensym("vol"));
    if (volume <= 0 || volume > INT16_MAX)
        return 0;
    CollectiveRecord *c = collective_record(xpcoll_fromvolid(int16_t(volume)));
    return c ? c->tempfolder : 0;
}

// The whole of a file as new memory (sysmem_newptr) with a zero after it.
bool read_whole(filehandle fh, char **text, qlong *length) {
    qlong size = 0;
    if (sysfile_geteof(fh, &size) != QERR_NONE || size < 0)
        return false;
    char *block = static_cast<char *>(sysmem_newptr(size + 1));
    if (!block)
        return false;
    qlong count = size;
    if (size && (sysfile_read(fh, &count, block) != QERR_NONE || count != size)) {
        sysmem_freeptr(block);
        return false;
    }
    block[size] = 0;
    *text = block;
    *length = size;
    return true;
}

object *from_device(const char *name, const char *data, qlong size, int16_t *volume,
                    char **text, qlong *length) {
    if (!name || !data || size <= 0 || !volume || !text || !length)
        return nullptr;
    *text = nullptr;
    *length = 0;
    handle bytes = sysmem_newhandle(size);
    if (!bytes)
        return nullptr;
    std::memcpy(*bytes, data, size_t(size));
    filehandle fh = nullptr;
    if (sysfile_openhandle(bytes, SYSFILE_HANDOVER, &fh) != QERR_NONE) {
        sysmem_freehandle(bytes);
        return nullptr;
    }
    object *coll = xpcoll_opensysfile(name, FOURCC('w', 'q', '@', 'c'), fh, 0, 0, 0, nullptr);
    if (!coll) {
        sysfile_close(fh);
        return nullptr;
    }
    xpcoll_reference(coll);
    *volume = xpcoll_getvol(coll);
    // The device's patcher is the collective's main file.
    filehandle main = nullptr;
    const bool read = xpcoll_openfile(nullptr, *volume, &main, PATH_READ_PERM) == QERR_NONE &&
                      read_whole(main, text, length);
    if (main)
        sysfile_close(main);
    if (read)
        return coll;
    xpcoll_dereference(coll);
    return nullptr;
}

object *open_file(const char *name, int16_t path, uint32_t type, qlong load, qlong argc,
                  atom *argv) {
    return xpcoll_open(name, path, type, load, 0, argc, argv);
}

// No collective here is a resource file: those need resource forks.
qlong isresource(int16_t) { return 0; }

// The folder and file of the collective behind a volume; one in memory
// has no file, and answers -1.
qerr location(int16_t volume, int16_t *path, char *name) {
    CollectiveRecord *c = collective_record(xpcoll_fromvolid(volume));
    if (!c || c->folder == kCollectiveInMemory || !c->name ||
        std::strlen(c->name->name) >= PATH_FILENAME_MAX)
        return QERR_GENERIC;
    *path = c->folder;
    std::strcpy(name, c->name->name);
    return QERR_NONE;
}

} // namespace

void collective_install_hooks() {
    PathsHooks &paths = paths_hooks();
    paths.collective_openfile = xpcoll_openfile;
    paths.collective_gettype = xpcoll_gettype;
    paths.collective_isresource = isresource;
    paths.collective_location = location;
    LocateHooks &locate = locate_hooks();
    locate.collective_filesearch = search_open;
    locate.collective_exclusive = exclusive;
    locate.collective_temppath = temppath;
    locate.collective_load_locate = event_locatefile_collectiveload;
    LoadingHooks &loading = loading_hooks();
    loading.collective_open = open_file;
    loading.collective_fromdevice = from_device;
    loading.collective_extload = xpcoll_extload;
}

} // namespace qor
