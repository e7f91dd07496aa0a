/*
** projects/collectives/collective_files.cpp
** The files inside open collectives: finding one by name for the file
** search, its type, a handle on its bytes for the path layer, and opening
** the patchers a collective opens with. An entry's offset and size come
** from outside, so a handle is refused for an entry that runs past the
** end of its collective.
*/
#include "projects/collectives/collective.h"
#include "projects/collectives/collective_record.h"

#include "files/handles/sysfile_internal.h"
#include "files/handles/sysfile_record.h"
#include "runtime/application/application_record.h"

#include "qor/fileformat.h"
#include "qor/loader.h"
#include "qor/locatefile.h"
#include "qor/message.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/startup.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cctype>
#include <cstring>
#include <string>

namespace qor {
namespace {

constexpr uint32_t kJson = FOURCC('J', 'S', 'O', 'N');
constexpr uint32_t kText = FOURCC('T', 'E', 'X', 'T');
constexpr uint32_t kBinary = FOURCC('q', 'o', 'r', 'b');

bool listed(uint32_t type, const uint32_t *typelist, int16_t count) {
    if (count <= 0 || !typelist)
        return true;
    for (int16_t i = 0; i < count; i++)
        if (typelist[i] == type)
            return true;
    return false;
}

// An entry stored encrypted opens through an instance of the class it
// names, which answers "decrypt" with the plain bytes in new memory.
bool decrypt(const CollectiveEntry &e, filehandle *fh) {
    object *decryptor = static_cast<object *>(
        object_new(gensym("nobox"), gensym(e.decryptor.c_str())));
    handle plain = nullptr;
    if (decryptor && zgetfn(decryptor, gensym("decrypt")))
        object_method(decryptor, gensym("decrypt"), *fh, &plain);
    if (decryptor)
        object_free(decryptor);
    sysfile_close(*fh);
    *fh = nullptr;
    filehandle opened = nullptr;
    if (!plain || sysfile_openhandle(plain, SYSFILE_HANDOVER, &opened) != QERR_NONE) {
        if (plain)
            sysmem_freehandle(plain);
        error("Unable to open entry %s", e.filename.c_str());
        return false;
    }
    *fh = opened;
    return true;
}

} // namespace

// A handle on the entry's bytes: a window of the collective's file, or of
// its memory.
qerr collective_openentry(CollectiveRecord *c, const CollectiveEntry &e, filehandle *fh) {
    qlong eof = 0;
    if (!c->file || sysfile_geteof(c->file, &eof) != QERR_NONE || eof < 0 ||
        uint64_t(e.offset) + e.size > uint64_t(eof))
        return SYSFILE_ERR_IO;
    filehandle opened = nullptr;
    qerr err;
    if (c->folder == kCollectiveInMemory) {
        char **memory = c->file->memory;
        if (!memory || !*memory)
            return QERR_GENERIC;
        err = sysfile_openptrsize(*memory + e.offset, qlong(e.size), 0, &opened);
    } else {
        err = path_opensysfile(c->name->name, c->folder, &opened, PATH_READ_PERM);
        if (err == QERR_NONE)
            err = sysfile_subfile(opened, qlong(e.offset), qlong(e.size));
    }
    if (err != QERR_NONE) {
        if (opened)
            sysfile_close(opened);
        return err;
    }
    if (!e.decryptor.empty() && !decrypt(e, &opened))
        return QERR_GENERIC;
    // The handle holds the collective until it is closed.
    xpcoll_reference(&c->ob);
    sysfile_setobject(opened, &c->ob);
    *fh = opened;
    return QERR_NONE;
}

namespace {

void load_entry(CollectiveRecord *c, const CollectiveEntry &e) {
    object *patcher = fileload_type(e.filename.c_str(), c->volume, e.type);
    if (c->clientcallback && c->clientdata) {
        c->clientcallback(c->clientdata, &c->ob, patcher);
        return;
    }
    if (!patcher)
        return;
    // The patcher takes its hold on the collective with it.
    const qlong noclose = single_check() && g_qor_nocloseflag ? 1 : 0;
    if (zgetfn(patcher, gensym("frontcoll")))
        object_method(patcher, gensym("frontcoll"), &c->ob, noclose);
}

} // namespace

const CollectiveEntry *collective_findentry(CollectiveRecord *c, const char *name,
                                            uint32_t type) {
    if (!c || !c->entries)
        return nullptr;
    if (!name) {
        for (const CollectiveEntry &e : *c->entries)
            if (e.flags & COLLENTRY_MAIN)
                return &e;
        return nullptr;
    }
    if (std::strlen(name) > kCollectiveNameMax)
        return nullptr;
    const auto found = c->byname->find(collective_fold(name));
    if (found == c->byname->end())
        return nullptr;
    const CollectiveEntry &e = (*c->entries)[found->second];
    if (!type || e.type == type)
        return &e;
    // Of several entries of one name, the first of the type.
    for (size_t i = found->second + 1; i < c->entries->size(); i++) {
        const CollectiveEntry &later = (*c->entries)[i];
        if (!(later.flags & COLLENTRY_HIDDEN) && later.type == type && later.lookup == e.lookup)
            return &later;
    }
    return nullptr;
}

void collective_loadpatchers(CollectiveRecord *c, int16_t flags, qlong argc, atom *argv) {
    xpcoll_reference(&c->ob);
    c->loadflags = flags;
    delete c->loadargs;
    c->loadargs = argc > 0 && argv ? new std::vector<atom>(argv, argv + argc) : nullptr;
    c->loading = 1;
    // Entries may be added while patchers load: walk by index over a copy.
    const std::vector<CollectiveEntry> entries = *c->entries;
    for (const CollectiveEntry &e : entries)
        if (e.type == kText && e.lookup.compare(0, 5, "init*") == 0)
            load_entry(c, e);
    for (const CollectiveEntry &e : entries)
        if ((e.flags & COLLENTRY_LOADATOPEN) &&
            (e.type == kJson || e.type == kBinary || e.type == kText))
            load_entry(c, e);
    c->loading = 0;
    delete c->loadargs;
    c->loadargs = nullptr;
    // The load's own hold ends without closing: the opener answers the
    // collective even when none of its patchers holds it.
    c->refcount--;
}

} // namespace qor

using namespace qor;

extern "C" {

qerr xpcoll_filesearch(const char *name, int16_t volume, int16_t *path, uint32_t *type,
                       const uint32_t *typelist, int16_t count, qlong *provisional) {
    if (provisional)
        *provisional = 0;
    if (!name || std::strlen(name) > kCollectiveNameMax)
        return QERR_GENERIC;
    CollectiveRecord *c = volume ? collective_record(xpcoll_fromvolid(volume))
                                 : collective_record(xpcoll_fromname(name));
    if (!c || !c->volume)
        return QERR_GENERIC;
    // A copy in its temporary folder answers as the real file it is.
    int16_t folder = 0;
    uint32_t copied = 0;
    if (collective_intemp(c, name, nullptr, &folder, &copied)) {
        if (path)
            *path = folder;
        if (type)
            *type = copied;
        return QERR_NONE;
    }
    const CollectiveEntry *e = collective_findentry(c, name, 0);
    if (!e || !listed(e->type, typelist, count))
        return QERR_GENERIC;
    if (path)
        *path = c->volume;
    if (type)
        *type = e->type;
    if (provisional)
        *provisional = (e->flags & COLLENTRY_LOWPRIORITY) ? 1 : 0;
    return QERR_NONE;
}

qerr xpcoll_gettype(const char *name, int16_t volume, uint32_t *type) {
    if (!name || std::strlen(name) > kCollectiveNameMax)
        return QERR_GENERIC;
    CollectiveRecord *c = volume ? collective_record(xpcoll_fromvolid(volume))
                                 : collective_record(xpcoll_fromname(name));
    uint32_t found = 0;
    if (!collective_intemp(c, name, nullptr, nullptr, &found)) {
        const CollectiveEntry *e = collective_findentry(c, name, 0);
        if (!e)
            return QERR_GENERIC;
        found = e->type;
    }
    if (type)
        *type = found;
    return QERR_NONE;
}

qerr xpcoll_openfile(const char *name, int16_t volume, filehandle *fh, qlong perm) {
    if (!fh)
        return QERR_GENERIC;
    *fh = nullptr;
    CollectiveRecord *c = collective_record(xpcoll_fromvolid(volume));
    if (!c) {
        // A volume no longer open: the file may still lie on the path.
        if (!name || std::strlen(name) >= PATH_FILENAME_MAX)
            return QERR_GENERIC;
        char found[PATH_FILENAME_MAX];
        std::strcpy(found, name);
        int16_t path = 0;
        uint32_t type = 0;
        if (locatefile_extended(found, &path, &type, nullptr, 0) != QERR_NONE || path > 0)
            return QERR_GENERIC;
        return path_opensysfile(found, path, fh, perm);
    }
    // A copied file is the real file in the temporary folder, asked for
    // in any letter case.
    char copied[PATH_CHARS_MAX];
    int16_t folder = 0;
    if (name && collective_intemp(c, name, copied, &folder, nullptr)) {
        const qerr err = path_opensysfile(copied, folder, fh, perm);
        if (err == QERR_NONE) {
            xpcoll_reference(&c->ob);
            sysfile_setobject(*fh, &c->ob);
        }
        return err;
    }
    // Stored files are read, never written in place.
    if (perm == PATH_WRITE_PERM || perm == PATH_RW_PERM)
        return SYSFILE_ERR_READONLY;
    const CollectiveEntry *e = collective_findentry(c, name, 0);
    if (!e)
        return SYSFILE_ERR_NOTFOUND;
    return collective_openentry(c, *e, fh);
}

} // extern "C"
