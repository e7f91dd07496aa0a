/*
** projects/collectives/collective.cpp
** The open collectives: the class "xpcoll", the registry they live in,
** their volumes, opening one from a file or from a handle already open,
** and its end when the last reference goes. A collective's patchers hold
** it open; a file handle on one of its files holds it until closed.
*/
#include "projects/collectives/collective.h"
#include "projects/collectives/collective_record.h"
#include "projects/projects_entries.h"

#include "core/classes/class_record.h"
#include "runtime/application/application_record.h"

#include "qor/class.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <new>

namespace qor {
namespace {

constexpr int16_t kFirstVolume = 10;

qorclass *s_class = nullptr;
std::once_flag s_class_once;
int16_t s_next_volume = kFirstVolume;

// Ends what the collective holds; safe to run twice (at its last
// reference and again when the object itself is freed).
void collective_end(CollectiveRecord *c) {
    auto &registry = collective_registry();
    registry.erase(std::remove(registry.begin(), registry.end(), c), registry.end());
    collective_removetemp(c);
    delete c->entries;
    c->entries = nullptr;
    if (c->file)
        sysfile_close(c->file);
    c->file = nullptr;
}

void collective_free(CollectiveRecord *c) { collective_end(c); }

void fopen_msg(CollectiveRecord *c) { xpcoll_reference(&c->ob); }
void fclose_msg(CollectiveRecord *c) { xpcoll_dereference(&c->ob); }
// For the patcher layer, which sits below and cannot call xpcoll_getvol.
void *getvol_msg(CollectiveRecord *c) { return reinterpret_cast<void *>(intptr_t(c->volume)); }

void make_class() {
    qorclass *c = class_new("xpcoll", nullptr, as_method(collective_free),
                            sizeof(CollectiveRecord), nullptr, 0);
    if (!c)
        return;
    class_addmethod(c, as_method(fopen_msg), "fopen", ATOM_CANT, 0);
    class_addmethod(c, as_method(fclose_msg), "fclose", ATOM_CANT, 0);
    class_addmethod(c, as_method(getvol_msg), "getvol", ATOM_CANT, 0);
    class_register(gensym("nobox"), c);
    s_class = c;
}

// A volume not held by an open collective; the counter wraps before it
// could reach the ids of folders.
int16_t take_volume() {
    for (int tries = 0; tries < 32767; tries++) {
        const int16_t v = s_next_volume;
        s_next_volume = s_next_volume >= 32766 ? kFirstVolume : int16_t(s_next_volume + 1);
        if (!xpcoll_fromvolid(v))
            return v;
    }
    return 0;
}

CollectiveRecord *collective_make(const char *name, int16_t folder, filehandle fh) {
    collective_initclass();
    if (!s_class)
        return nullptr;
    auto *c = static_cast<CollectiveRecord *>(object_alloc(s_class));
    if (!c)
        return nullptr;
    c->name = gensym(name);
    c->folder = folder;
    c->file = fh;
    c->refcount = 0;
    c->loading = 0;
    c->tempfolder = 0;
    c->tempname = nullptr;
    c->extracted = nullptr;
    c->volume = take_volume();
    c->entries = new (std::nothrow) std::vector<CollectiveEntry>;
    if (!c->entries || !c->volume) {
        c->file = nullptr; // still the caller's
        object_free(c);
        return nullptr;
    }
    collective_registry().push_back(c);
    return c;
}

// The directory of a collective just made; on failure it is posted and
// the collective freed (its handle given back to the caller).
bool read_directory(CollectiveRecord *c, const char *name) {
    const qerr err =
        collective_loaddirectory(c->file, *c->entries, c, name, g_qor_dumpxpcolls != 0);
    if (err == QERR_NONE)
        return true;
    error("%s: error %d making directory", name, int(err));
    c->file = nullptr;
    collective_end(c);
    object_free(c);
    return false;
}

} // namespace

void collective_initclass() {
    std::call_once(s_class_once, make_class);
    if (collective_registry().empty())
        s_next_volume = kFirstVolume;
}

CollectiveRecord *collective_record(object *x) {
    return x && s_class && object_class(x) == s_class ? reinterpret_cast<CollectiveRecord *>(x)
                                                       : nullptr;
}

std::vector<CollectiveRecord *> &collective_registry() {
    static auto *registry = new std::vector<CollectiveRecord *>;
    return *registry;
}

} // namespace qor

using namespace qor;

extern "C" {

object *xpcoll_open(const char *name, int16_t path, uint32_t type, qlong load, qlong argc,
                    atom *argv) {
    if (!name || !name[0])
        return nullptr;
    if (std::strlen(name) > kCollectiveNameMax) {
        error("%s: error opening file", name);
        return nullptr;
    }
    filehandle fh = nullptr;
    if (path_opensysfile(name, path, &fh, PATH_READ_PERM) != QERR_NONE) {
        error("%s: error opening file", name);
        return nullptr;
    }
    // A collective stored in another is read into memory: its entries are
    // windows of its own bytes, not of the file that holds them.
    if (path > 0) {
        handle bytes = nullptr;
        const qerr read = sysfile_readtohandle(fh, &bytes);
        sysfile_close(fh);
        filehandle memory = nullptr;
        if (read != QERR_NONE || !bytes ||
            sysfile_openhandle(bytes, SYSFILE_HANDOVER, &memory) != QERR_NONE) {
            if (bytes)
                sysmem_freehandle(bytes);
            error("%s: error opening file", name);
            return nullptr;
        }
        object *inner = xpcoll_opensysfile(name, type, memory, load, argc, argv);
        if (!inner)
            sysfile_close(memory);
        return inner;
    }
    CollectiveRecord *c = collective_make(name, path, fh);
    if (!c) {
        sysfile_close(fh);
        error("%s: error opening file", name);
        return nullptr;
    }
    if (!read_directory(c, name)) {
        sysfile_close(fh);
        return nullptr;
    }
    collective_extractassets(c);
    if (load)
        collective_loadpatchers(c, argc, argv);
    return &c->ob;
}

object *xpcoll_opensysfile(const char *name, uint32_t type, filehandle fh, qlong load,
                           qlong argc, atom *argv) {
    if (!name || !fh || std::strlen(name) > kCollectiveNameMax)
        return nullptr;
    CollectiveRecord *c = collective_make(name, kCollectiveInMemory, fh);
    if (!c) {
        error("%s: error opening file", name);
        return nullptr;
    }
    if (type == FOURCC('w', 'q', '@', 'c') || type == FOURCC('q', 'o', 'r', 'c') ||
        type == FOURCC('w', 'q', 'f', 'r')) {
        if (!read_directory(c, name))
            return nullptr;
    } else {
        // Any other file is a collective of one file, the whole handle.
        qlong size = 0;
        sysfile_geteof(fh, &size);
        CollectiveEntry e;
        e.filename = name;
        e.lookup = name;
        std::transform(e.lookup.begin(), e.lookup.end(), e.lookup.begin(),
                       [](unsigned char ch) { return char(std::tolower(ch)); });
        e.type = type;
        e.flags = COLLENTRY_LOADATOPEN;
        e.size = uint32_t(std::min<qlong>(size, qlong(UINT32_MAX)));
        c->entries->push_back(std::move(e));
    }
    collective_extractassets(c);
    if (load)
        collective_loadpatchers(c, argc, argv);
    return &c->ob;
}

object *xpcoll_fromvolid(int16_t volume) {
    for (CollectiveRecord *c : collective_registry())
        if (c->volume == volume)
            return &c->ob;
    return nullptr;
}

int16_t xpcoll_getvol(object *collective) {
    CollectiveRecord *c = collective_record(collective);
    return c ? c->volume : 0;
}

void xpcoll_reference(object *collective) {
    if (CollectiveRecord *c = collective_record(collective))
        c->refcount++;
}

void xpcoll_dereference(object *collective) {
    CollectiveRecord *c = collective_record(collective);
    if (!c)
        return;
    if (c->refcount-- > 1)
        return;
    collective_end(c);
    object_free(c);
}

} // extern "C"

extern "C" {

// Start-up: the class and the first volume. Each collective ends its own
// things when freed, so shut-down has nothing to do.
void xpcoll_init() {
    qor::collective_initclass();
    qor::collective_tempparent();
}

void xpcoll_close() {}

} // extern "C"
