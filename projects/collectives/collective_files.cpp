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

#include <cctype>
#include <cstring>
#include <string>

namespace qor {
namespace {

constexpr uint32_t kJson = FOURCC('J', 'S', 'O', 'N');
constexpr uint32_t kText = FOURCC('T', 'E', 'X', 'T');
constexpr uint32_t kBinary = FOURCC('q', 'o', 'r', 'b');

std::string folded(const char *name) {
    std::string s(name);
    for (char &ch : s)
        ch = char(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

bool listed(uint32_t type, const uint32_t *typelist, int16_t count) {
    if (count <= 0 || !typelist)
        return true;
    for (int16_t i = 0; i < count; i++)
        if (typelist[i] == type)
            return true;
    return false;
}

// The collective of a volume; for volume 0 the oldest holding the name.
CollectiveRecord *collective_for(const char *name, int16_t volume) {
    if (volume)
        return collective_record(xpcoll_fromvolid(volume));
    for (CollectiveRecord *c : collective_registry())
        if (collective_findentry(c, name, 0))
            return c;
    return nullptr;
}

} // namespace

// A handle on the entry's bytes: a window of the collective's file, or of
// its memory.
qerr collective_openentry(CollectiveRecord *c, const CollectiveEntry &e, filehandle *fh) {
    qlong eof = 0;
    if (!c->file || sysfile_geteof(c->file, &eof) != QERR_NONE || eof < 0 ||
        uint64_t(e.offset) + e.size > uint64_t(eof))
        return SYSFILE_ERR_IO;
    if (!e.decryptor.empty()) {
        // No decrypting class is known here: such an entry stays closed.
        error("Unable to open entry %s", e.filename.c_str());
        return QERR_GENERIC;
    }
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
    // The handle holds the collective until it is closed.
    xpcoll_reference(&c->ob);
    sysfile_setobject(opened, &c->ob);
    *fh = opened;
    return QERR_NONE;
}

namespace {

void load_entry(CollectiveRecord *c, const CollectiveEntry &e) {
    object *patcher = fileload_type(e.filename.c_str(), c->volume, e.type);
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
    const std::string key = folded(name);
    for (const CollectiveEntry &e : *c->entries)
        if (!(e.flags & COLLENTRY_HIDDEN) && e.lookup == key && (!type || e.type == type))
            return &e;
    return nullptr;
}

void collective_loadpatchers(CollectiveRecord *c, qlong, atom *) {
    xpcoll_reference(&c->ob);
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
    if (!name)
        return QERR_GENERIC;
    CollectiveRecord *c = collective_for(name, volume);
    const CollectiveEntry *e = collective_findentry(c, name, 0);
    if (!c || !c->volume || !e || !listed(e->type, typelist, count))
        return QERR_GENERIC;
    // A copy in its temporary folder answers as the real file it is.
    const bool copied = collective_extracted(c, name);
    if (path)
        *path = copied ? c->tempfolder : c->volume;
    if (copied) {
        if (type)
            *type = e->type;
        return QERR_NONE;
    }
    if (type)
        *type = e->type;
    if (provisional)
        *provisional = (e->flags & COLLENTRY_LOWPRIORITY) ? 1 : 0;
    return QERR_NONE;
}

qerr xpcoll_gettype(const char *name, int16_t volume, uint32_t *type) {
    const CollectiveEntry *e = name ? collective_findentry(collective_for(name, volume), name, 0)
                                    : nullptr;
    if (!e)
        return QERR_GENERIC;
    if (type)
        *type = e->type;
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
    // A copied file is the real file in the temporary folder.
    if (name && collective_extracted(c, name)) {
        // Copied under the name as stored; asked for in any letter case.
        const CollectiveEntry *copied = collective_findentry(c, name, 0);
        const qerr err = path_opensysfile(copied ? copied->filename.c_str() : name,
                                          c->tempfolder, fh, perm);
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
