/*
** projects/collectives/collective.cpp
** The open collectives: the class "xpcoll", the registry they live in,
** their volumes, opening one from a file, from a handle already open or
** from named data in memory, and its end when the last reference goes.
** A collective's patchers hold it open; a file handle on one of its
** files holds it until closed. One made from named data outlives its
** last user by a minute on the main thread's clock, so that a burst of
** users opening and closing its file does not rebuild it each time.
*/
#include "projects/collectives/collective.h"
#include "projects/collectives/collective_merge.h"
#include "projects/collectives/collective_record.h"
#include "projects/projects_entries.h"

#include "core/classes/class_record.h"
#include "runtime/application/application_record.h"

#include "qor/class.h"
#include "qor/clock.h"
#include "qor/fileformat.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/registry.h"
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
constexpr int16_t kLastVolume = 32766; // below the id of a memory collective's folder
constexpr qlong kNamedDataLinger = 60000;

qorclass *s_class = nullptr;
std::once_flag s_class_once;
// Counts on for the whole session: a volume given back is taken again
// only after every other, so a stale path id of a closed collective
// finds nothing rather than the next collective's files.
int16_t s_next_volume = kFirstVolume;

void collective_free(CollectiveRecord *c) {
    auto &registry = collective_registry();
    registry.erase(std::remove(registry.begin(), registry.end(), c), registry.end());
    collective_removetemp(c);
    delete c->entries;
    c->entries = nullptr;
    delete c->byname;
    c->byname = nullptr;
    delete c->loadargs;
    c->loadargs = nullptr;
    if (c->closeclock)
        clock_free(c->closeclock);
    c->closeclock = nullptr;
    if (c->file)
        sysfile_close(c->file);
    c->file = nullptr;
    // A collective freed before its writing ended leaves no half file.
    if (c->writetemp)
        path_deletefile(c->writetemp->name, c->writefolder);
    c->writetemp = nullptr;
}

void fopen_msg(CollectiveRecord *c) { xpcoll_reference(&c->ob); }
void fclose_msg(CollectiveRecord *c) { xpcoll_dereference(&c->ob); }
// For the patcher layer, which sits below and cannot call xpcoll_getvol.
void *getvol_msg(CollectiveRecord *c) { return reinterpret_cast<void *>(intptr_t(c->volume)); }
void renameentry_msg(CollectiveRecord *c, symbol *name, symbol *newname) {
    xpcoll_renameentry(&c->ob, name ? name->name : nullptr, newname ? newname->name : nullptr);
}
void *getentryflags_msg(CollectiveRecord *c, symbol *name) {
    return reinterpret_cast<void *>(intptr_t(xpcoll_getentryflags(&c->ob, name ? name->name : nullptr)));
}
void setentryflags_msg(CollectiveRecord *c, symbol *name, qlong flags) {
    xpcoll_setentryflags(&c->ob, name ? name->name : nullptr, flags);
}

void make_class() {
    qorclass *c = class_new("xpcoll", nullptr, as_method(collective_free),
                            sizeof(CollectiveRecord), nullptr, 0);
    if (!c)
        return;
    class_addmethod(c, as_method(fopen_msg), "fopen", ATOM_CANT, 0);
    class_addmethod(c, as_method(fclose_msg), "fclose", ATOM_CANT, 0);
    class_addmethod(c, as_method(getvol_msg), "getvol", ATOM_CANT, 0);
    class_addmethod(c, as_method(renameentry_msg), "renameentry", ATOM_CANT, 0);
    class_addmethod(c, as_method(getentryflags_msg), "getentryflags", ATOM_CANT, 0);
    class_addmethod(c, as_method(setentryflags_msg), "setentryflags", ATOM_CANT, 0);
    collective_addmergemethods(c);
    collective_addunfreezemethod(c);
    class_register(gensym("nobox"), c);
    s_class = c;
}

// The next volume that no open collective holds; 0 when all are held.
int16_t take_volume() {
    for (int tries = kFirstVolume; tries <= kLastVolume; tries++) {
        const int16_t v = s_next_volume;
        s_next_volume = s_next_volume >= kLastVolume ? kFirstVolume : int16_t(s_next_volume + 1);
        if (!xpcoll_fromvolid(v))
            return v;
    }
    return 0;
}

// The directory of a collective just made; on failure it is posted and
// the collective freed (its handle given back to the caller).
bool read_directory(CollectiveRecord *c, const char *name) {
    const qerr err =
        collective_loaddirectory(c->file, *c->entries, c, name, g_qor_dumpxpcolls != 0);
    if (err == QERR_NONE) {
        collective_reindex(c);
        return true;
    }
    error("%s: error %d making directory", name, int(err));
    c->file = nullptr;
    collective_destroy(c);
    return false;
}

// Assets after every open, then the patchers when asked.
void after_open(CollectiveRecord *c, qlong load, int16_t flags, qlong argc, atom *argv) {
    collective_extractassets(c);
    if (load)
        collective_loadpatchers(c, flags, argc, argv);
}

void close_later(CollectiveRecord *c) {
    if (c->refcount < 1)
        collective_destroy(c);
}

} // namespace

void collective_initclass() { std::call_once(s_class_once, make_class); }

CollectiveRecord *collective_make(const char *name, int16_t folder, filehandle fh, bool writing) {
    collective_initclass();
    if (!s_class)
        return nullptr;
    auto *c = static_cast<CollectiveRecord *>(object_alloc(s_class));
    if (!c)
        return nullptr;
    c->name = gensym(name ? name : "");
    c->folder = folder;
    c->file = fh;
    c->countsstale = 1;
    c->volume = writing ? 0 : take_volume();
    c->entries = new (std::nothrow) std::vector<CollectiveEntry>;
    c->byname = new (std::nothrow) std::unordered_map<std::string, size_t>;
    if (!c->entries || !c->byname || (!writing && !c->volume)) {
        c->file = nullptr; // still the caller's
        object_free(c);
        return nullptr;
    }
    collective_registry().push_back(c);
    return c;
}

void collective_destroy(CollectiveRecord *c) { object_free(c); }

std::string collective_fold(const std::string &name) {
    std::string s(name);
    for (char &ch : s)
        ch = char(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

size_t collective_addentry(CollectiveRecord *c, CollectiveEntry e) {
    const size_t at = c->entries->size();
    c->entries->push_back(std::move(e));
    const CollectiveEntry &added = c->entries->back();
    if (!(added.flags & COLLENTRY_HIDDEN) && !added.lookup.empty())
        c->byname->emplace(added.lookup, at); // an older entry keeps the name
    return at;
}

void collective_reindex(CollectiveRecord *c) {
    c->byname->clear();
    c->byname->reserve(c->entries->size());
    for (size_t i = 0; i < c->entries->size(); i++) {
        const CollectiveEntry &e = (*c->entries)[i];
        if (!(e.flags & COLLENTRY_HIDDEN) && !e.lookup.empty())
            c->byname->emplace(e.lookup, i);
    }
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

object *xpcoll_open(const char *name, int16_t path, uint32_t type, qlong load, qlong flags,
                    qlong argc, atom *argv) {
    if (!name || !name[0])
        return nullptr;
    if (std::strlen(name) > kCollectiveNameMax) {
        error("%s: error opening file", name);
        return nullptr;
    }
    filehandle fh = nullptr;
    if (type != FOURCC('w', 'q', '@', 'c') && type != FOURCC('q', 'o', 'r', 'c') &&
        type != FOURCC('w', 'q', 'f', 'r') && type != 0) {
        // The older resource-file collectives need resource forks, which
        // files on this platform do not have.
        error("%s: error opening file", name);
        return nullptr;
    }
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
        object *inner = xpcoll_opensysfile(name, FOURCC('w', 'q', '@', 'c'), memory, load, flags,
                                           argc, argv);
        if (!inner)
            sysfile_close(memory);
        return inner;
    }
    CollectiveRecord *c = collective_make(name, path, fh, false);
    if (!c) {
        sysfile_close(fh);
        error("%s: error opening file", name);
        return nullptr;
    }
    if (!read_directory(c, name)) {
        sysfile_close(fh);
        return nullptr;
    }
    after_open(c, load, int16_t(flags), argc, argv);
    return &c->ob;
}

object *xpcoll_opensysfile(const char *name, uint32_t type, filehandle fh, qlong load,
                           qlong flags, qlong argc, atom *argv) {
    if (!name || !fh || std::strlen(name) > kCollectiveNameMax)
        return nullptr;
    CollectiveRecord *c = collective_make(name, kCollectiveInMemory, fh, false);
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
        e.lookup = collective_fold(name);
        e.type = type;
        e.flags = COLLENTRY_LOADATOPEN;
        e.size = uint32_t(std::min<qlong>(size, qlong(UINT32_MAX)));
        collective_addentry(c, std::move(e));
    }
    after_open(c, load, int16_t(flags), argc, argv);
    return &c->ob;
}

void xpcoll_load(object *collective, int16_t flags, qlong argc, atom *argv) {
    if (CollectiveRecord *c = collective_record(collective))
        after_open(c, 1, flags, argc, argv);
}

object *xpcoll_fromnameddata(handle data, qlong size, const char *name) {
    if (!name || !name[0] || std::strlen(name) > kCollectiveNameMax)
        return nullptr;
    for (CollectiveRecord *c : collective_registry())
        if (c->volume && collective_findentry(c, name, 0))
            return &c->ob;
    if (!data || !*data || size <= 0)
        return nullptr;
    // A memory file of its own, which writes could grow.
    handle memory = sysmem_newhandle(size);
    filehandle fh = nullptr;
    if (memory)
        std::memcpy(*memory, *data, size_t(size));
    if (!memory || sysfile_openhandle(memory, SYSFILE_HANDOVER, &fh) != QERR_NONE) {
        if (memory)
            sysmem_freehandle(memory);
        return nullptr;
    }
    CollectiveRecord *c = collective_make(symbol_unique()->name, kCollectiveInMemory, fh, false);
    if (!c) {
        sysfile_close(fh);
        return nullptr;
    }
    c->closeclock = clock_new(c, reinterpret_cast<clockfn>(close_later));
    if (c->closeclock)
        clock_set_mainthread(c->closeclock, 1);
    char suffix[PATH_FILENAME_MAX] = "";
    fileformat_suffix(name, suffix);
    CollectiveEntry e;
    e.filename = name;
    e.lookup = collective_fold(name);
    e.type = suffix[0] ? fileformat_suffixtotype(gensym(suffix)) : 0;
    e.size = uint32_t(size);
    collective_addentry(c, std::move(e));
    return &c->ob;
}

object *xpcoll_fromvolid(int16_t volume) {
    for (CollectiveRecord *c : collective_registry())
        if (c->volume == volume)
            return &c->ob;
    return nullptr;
}

object *xpcoll_fromname(const char *name) {
    if (!name || std::strlen(name) > kCollectiveNameMax)
        return nullptr;
    for (CollectiveRecord *c : collective_registry()) {
        if (!c->volume || (c->flags & kCollectiveHidden))
            continue;
        if (collective_findentry(c, name, 0) ||
            collective_intemp(c, name, nullptr, nullptr, nullptr))
            return &c->ob;
    }
    return nullptr;
}

int16_t xpcoll_getvol(object *collective) {
    CollectiveRecord *c = collective_record(collective);
    return c ? c->volume : 0;
}

int16_t xpcoll_gettemppath_forinstance(object *collective) {
    CollectiveRecord *c = collective_record(collective);
    return c ? c->tempfolder : 0;
}

void xpcoll_setclientcallback(object *collective,
                              void (*fn)(void *data, object *collective, object *patcher),
                              void *data) {
    if (CollectiveRecord *c = collective_record(collective)) {
        c->clientcallback = fn;
        c->clientdata = data;
    }
}

void xpcoll_reference(object *collective) {
    CollectiveRecord *c = collective_record(collective);
    if (!c)
        return;
    c->refcount++;
    if (c->closeclock)
        clock_unset(c->closeclock);
}

void xpcoll_dereference(object *collective) {
    CollectiveRecord *c = collective_record(collective);
    if (!c)
        return;
    const qlong before = c->refcount--;
    if (c->closeclock) {
        clock_delay(c->closeclock, kNamedDataLinger);
        return;
    }
    if (before <= 1)
        collective_destroy(c);
}

qlong xpcoll_getmatchingentries(object *collective, const char *text, xpcentry ***entries,
                                qlong *count) {
    if (count)
        *count = 0;
    CollectiveRecord *c = collective_record(collective);
    if (!c || !text || !entries || !count)
        return QERR_GENERIC;
    std::vector<xpcentry *> found;
    for (CollectiveEntry &e : *c->entries)
        if (e.lookup.find(text) != std::string::npos)
            found.push_back(&e);
    if (found.empty())
        return QERR_NONE;
    auto **array = static_cast<xpcentry **>(sysmem_newptr(qlong(found.size() * sizeof(void *))));
    if (!array)
        return QERR_GENERIC;
    std::copy(found.begin(), found.end(), array);
    *entries = array;
    *count = qlong(found.size());
    return QERR_NONE;
}

void xpcoll_renameentry(object *collective, const char *name, const char *newname) {
    CollectiveRecord *c = collective_record(collective);
    // A null name is the main entry, as in every look-up: a frozen
    // device's patcher renames its collective's main entry that way.
    if (!c || !newname || std::strlen(newname) > kCollectiveNameMax)
        return;
    auto *e = const_cast<CollectiveEntry *>(collective_findentry(c, name, 0));
    if (!e)
        return;
    e->filename = newname;
    e->lookup = collective_fold(newname);
    collective_reindex(c);
}

qlong xpcoll_getentryflags(object *collective, const char *name) {
    const CollectiveEntry *e = name ? collective_findentry(collective_record(collective), name, 0)
                                    : nullptr;
    return e ? qlong(e->flags) : 0;
}

void xpcoll_setentryflags(object *collective, const char *name, qlong flags) {
    CollectiveRecord *c = collective_record(collective);
    auto *e = name ? const_cast<CollectiveEntry *>(collective_findentry(c, name, 0)) : nullptr;
    if (!e)
        return;
    e->flags = uint64_t(flags);
    collective_reindex(c);
}

void xpcoll_setdebug(qlong on) { g_qor_dumpxpcolls = on != 0; }

qlong xpcoll_sourcetype(const char *, int16_t) {
    // Resource-file collectives cannot be opened on this platform.
    return 0;
}

} // extern "C"

extern "C" {

// Start-up: the class and the collectives' temporary folder. Each
// collective ends its own things when freed, so shut-down has nothing
// to do.
void xpcoll_init() {
    qor::collective_initclass();
    qor::collective_tempparent();
}

void xpcoll_close() {}

} // extern "C"
