/*
** projects/collectives/collective_writer.cpp
** The collective writer. The file it makes:
**
**   0    "wq@c" chunk, length 16: the directory's offset, 64 bits
**   16   the stored files' bytes, back to back, in the order added
**   dir  "dlst" chunk: one "dire" chunk per entry, in entry order
**
** All integers big-endian; a chunk's length counts its 8-byte header. A
** "dire" holds its entry's fields in this order: "type", "fnam" (when
** named), "sz32", "of32", "vers", "rsrc", "rsid" and "rnam" (only for
** type "rsrc"; "rnam" when the resource is named), "auth" (when set),
** "crea", "cvrs", "comp" (when nonzero), "dcpt" (when a decrypting class
** is named), "flag", "mdat". Strings keep their zero byte and are padded
** with zeros to a multiple of 4. Every write is checked: one failure
** marks the collective, and a marked collective never takes the place of
** the file it would replace.
*/
#include "projects/collectives/collective_writer.h"
#include "projects/collectives/collective.h"
#include "projects/collectives/collective_record.h"

#include "qor/path.h"
#include "qor/registry.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysfile.h"
#include "qor/sysmem.h"

#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>

namespace qor {
namespace {

constexpr uint32_t tag(const char (&t)[5]) {
    return uint32_t(uint8_t(t[0])) << 24 | uint32_t(uint8_t(t[1])) << 16 |
           uint32_t(uint8_t(t[2])) << 8 | uint32_t(uint8_t(t[3]));
}

constexpr uint64_t kLimit = std::numeric_limits<uint32_t>::max();
constexpr size_t kSpool = 1 << 16;

void put32(uint8_t *out, uint32_t v) {
    out[0] = uint8_t(v >> 24);
    out[1] = uint8_t(v >> 16);
    out[2] = uint8_t(v >> 8);
    out[3] = uint8_t(v);
}

bool write_bytes(CollectiveRecord *c, const void *bytes, qlong size) {
    if (c->writefailed || !c->file)
        return false;
    qlong count = size;
    if (size && (sysfile_write(c->file, &count, bytes) != QERR_NONE || count != size))
        c->writefailed = 1;
    return !c->writefailed;
}

qlong position(CollectiveRecord *c) {
    qlong pos = 0;
    if (!c->file || sysfile_getpos(c->file, &pos) != QERR_NONE)
        c->writefailed = 1;
    return pos;
}

// The end of the stored data, where the next file's bytes go; refuses
// what would pass the 32-bit offsets.
bool room_for(CollectiveRecord *c, uint64_t size, uint32_t *offset) {
    const qlong at = position(c);
    if (c->writefailed || at < 0 || uint64_t(at) + size > kLimit)
        return false;
    *offset = uint32_t(at);
    return true;
}

void write_fields(object *coll, void *data) {
    const CollectiveEntry &e = *static_cast<const CollectiveEntry *>(data);
    constexpr uint32_t kRsrc = tag("rsrc");
    xpcoll_write32field(coll, tag("type"), e.type);
    if (!e.filename.empty())
        xpcoll_writestringfield(coll, tag("fnam"), e.filename.c_str());
    xpcoll_write32field(coll, tag("sz32"), e.size);
    xpcoll_write32field(coll, tag("of32"), e.offset);
    xpcoll_write32field(coll, tag("vers"), uint32_t(e.version));
    if (e.type == kRsrc) {
        xpcoll_write32field(coll, tag("rsrc"), e.restype);
        xpcoll_write32field(coll, tag("rsid"), uint32_t(e.resid));
        if (!e.resname.empty())
            xpcoll_writestringfield(coll, tag("rnam"), e.resname.c_str());
    }
    if (!e.author.empty())
        xpcoll_writestringfield(coll, tag("auth"), e.author.c_str());
    if (e.creator)
        xpcoll_write32field(coll, tag("crea"), e.creator);
    if (e.creatorversion)
        xpcoll_write32field(coll, tag("cvrs"), uint32_t(e.creatorversion));
    if (e.compression)
        xpcoll_write32field(coll, tag("comp"), uint32_t(e.compression));
    if (!e.decryptor.empty())
        xpcoll_writestringfield(coll, tag("dcpt"), e.decryptor.c_str());
    xpcoll_write32field(coll, tag("flag"), uint32_t(e.flags));
    xpcoll_write32field(coll, tag("mdat"), uint32_t(e.moddate));
}

void write_entries(object *coll, void *) {
    CollectiveRecord *c = collective_record(coll);
    for (CollectiveEntry &e : *c->entries)
        xpcoll_writechunk(coll, tag("dire"), write_fields, &e);
}

CollectiveEntry *add_entry(CollectiveRecord *c, const char *name, uint32_t type, uint32_t offset,
                           uint32_t size, uint64_t flags, uint64_t moddate) {
    CollectiveEntry e;
    e.filename = name;
    e.lookup = collective_fold(name);
    e.type = type;
    e.offset = offset;
    e.size = size;
    e.flags = flags;
    e.moddate = moddate;
    return &(*c->entries)[collective_addentry(c, std::move(e))];
}

bool valid_name(const char *name) {
    return name && std::strlen(name) <= kCollectiveNameMax;
}

} // namespace
} // namespace qor

using namespace qor;

extern "C" {

qerr xpcoll_beginwrite(const char *name, int16_t path, object **collective) {
    if (collective)
        *collective = nullptr;
    if (!name || !name[0] || !collective || std::strlen(name) >= PATH_FILENAME_MAX - 16)
        return QERR_GENERIC;
    // Beside the final file, so that putting it in place is one rename.
    // Its type is given when it takes the final name: a type kept with
    // the file as it is written slows every write.
    const std::string temp = std::string(".") + name + "." + symbol_unique()->name + ".partial";
    filehandle fh = nullptr;
    qerr err = temp.size() < PATH_FILENAME_MAX
                   ? path_createsysfile(temp.c_str(), path, 0, &fh)
                   : qerr(SYSFILE_ERR_BADNAME);
    if (err != QERR_NONE) {
        error("%s: can't create file error %d", name, int(err));
        return QERR_GENERIC;
    }
    err = xpcoll_beginwritetofilehandle(name, path, fh, collective);
    CollectiveRecord *c = collective_record(*collective);
    if (err != QERR_NONE || !c) {
        sysfile_close(fh);
        path_deletefile(temp.c_str(), path);
        return QERR_GENERIC;
    }
    c->writename = gensym(name);
    c->writetemp = gensym(temp.c_str());
    c->writefolder = path;
    return QERR_NONE;
}

qerr xpcoll_beginwritetofilehandle(const char *name, int16_t path, filehandle fh,
                                   object **collective) {
    if (collective)
        *collective = nullptr;
    if (!fh || !collective || (name && std::strlen(name) > kCollectiveNameMax))
        return QERR_GENERIC;
    sysfile_seteof(fh, 0);
    sysfile_setpos(fh, SYSFILE_FROMSTART, 0);
    CollectiveRecord *c = collective_make(name ? name : "", path, fh, true);
    if (!c)
        return QERR_GENERIC;
    xpcoll_writeheader(&c->ob, 0);
    *collective = &c->ob;
    return QERR_NONE;
}

xpcentry *xpcoll_addhandle(object *collective, handle h, const char *name, uint32_t type,
                           uint32_t restype, qlong resid, qlong flags, uint64_t moddate) {
    CollectiveRecord *c = collective_record(collective);
    if (!c || c->volume || !valid_name(name))
        return nullptr;
    const qlong size = h && *h ? sysmem_handlesize(h) : 0;
    uint32_t offset = 0;
    if (size < 0 || !room_for(c, uint64_t(size), &offset) || !write_bytes(c, h ? *h : nullptr, size))
        return nullptr;
    CollectiveEntry *e = add_entry(c, name, type, offset, uint32_t(size),
                                   uint64_t(flags) | (restype ? COLLENTRY_HIDDEN : 0), moddate);
    e->restype = restype;
    e->resid = uint64_t(resid);
    if (restype)
        collective_reindex(c);
    return e;
}

xpcentry *xpcoll_addfilehandle(object *collective, const char *name, filehandle fh,
                               uint32_t type, uint64_t moddate, qlong flags) {
    CollectiveRecord *c = collective_record(collective);
    if (!c || c->volume || !fh || !valid_name(name))
        return nullptr;
    qlong size = 0;
    uint32_t offset = 0;
    if (sysfile_geteof(fh, &size) != QERR_NONE || size < 0 ||
        sysfile_setpos(fh, SYSFILE_FROMSTART, 0) != QERR_NONE ||
        !room_for(c, uint64_t(size), &offset))
        return nullptr;
    const std::unique_ptr<char[]> buffer(new (std::nothrow) char[kSpool]);
    if (!buffer)
        return nullptr;
    qlong left = size;
    // The first piece ends the collective's bytes on a whole buffer, so
    // every later write lands on whole pages of the file.
    qlong piece = qlong(kSpool) - qlong(offset % kSpool);
    while (left > 0 && !c->writefailed) {
        qlong n = left < piece ? left : piece;
        piece = qlong(kSpool);
        if (sysfile_read(fh, &n, buffer.get()) != QERR_NONE || n <= 0) {
            c->writefailed = 1;
            break;
        }
        write_bytes(c, buffer.get(), n);
        left -= n;
    }
    if (c->writefailed)
        return nullptr;
    return add_entry(c, name, type, offset, uint32_t(size), uint64_t(flags), moddate);
}

qerr xpcoll_endwrite(object *collective) {
    CollectiveRecord *c = collective_record(collective);
    if (!c || c->volume || !c->file)
        return QERR_GENERIC;
    const qlong directory = position(c);
    xpcoll_writedirectory(collective);
    if (sysfile_setpos(c->file, SYSFILE_FROMSTART, 0) != QERR_NONE)
        c->writefailed = 1;
    xpcoll_writeheader(collective, uint64_t(directory));
    const qerr closed = sysfile_close(c->file);
    c->file = nullptr;
    if (closed != QERR_NONE)
        c->writefailed = 1;
    if (!c->writetemp)
        return c->writefailed ? QERR_GENERIC : QERR_NONE;
    qerr err = QERR_GENERIC;
    if (!c->writefailed)
        err = path_overwritefile(c->writetemp->name, c->writefolder, c->writename->name,
                                 tag("wq@c"));
    if (err != QERR_NONE) {
        path_deletefile(c->writetemp->name, c->writefolder);
        if (c->writefailed)
            error("%s: error writing collective", c->writename->name);
    }
    c->writetemp = nullptr;
    return err;
}

void xpcoll_writechunkheader(object *collective, uint32_t t, uint32_t length) {
    CollectiveRecord *c = collective_record(collective);
    if (!c)
        return;
    uint8_t head[8];
    put32(head, t);
    put32(head + 4, length);
    write_bytes(c, head, 8);
}

void xpcoll_writechunk(object *collective, uint32_t t, xpcoll_chunkfn fn, void *data) {
    CollectiveRecord *c = collective_record(collective);
    if (!c)
        return;
    const qlong start = position(c);
    xpcoll_writechunkheader(collective, t, 0);
    if (fn)
        fn(collective, data);
    const qlong end = position(c);
    if (c->writefailed || end - start > qlong(kLimit) ||
        sysfile_setpos(c->file, SYSFILE_FROMSTART, start) != QERR_NONE) {
        c->writefailed = 1;
        return;
    }
    xpcoll_writechunkheader(collective, t, uint32_t(end - start));
    if (sysfile_setpos(c->file, SYSFILE_FROMSTART, end) != QERR_NONE)
        c->writefailed = 1;
}

void xpcoll_write32field(object *collective, uint32_t t, uint32_t value) {
    CollectiveRecord *c = collective_record(collective);
    if (!c)
        return;
    uint8_t field[12];
    put32(field, t);
    put32(field + 4, 12);
    put32(field + 8, value);
    write_bytes(c, field, 12);
}

void xpcoll_writestringfield(object *collective, uint32_t t, const char *text) {
    CollectiveRecord *c = collective_record(collective);
    if (!c || !text)
        return;
    const size_t n = std::strlen(text) + 1;
    const size_t padded = (n + 3) & ~size_t(3);
    std::string field(8 + padded, '\0');
    put32(reinterpret_cast<uint8_t *>(field.data()), t);
    put32(reinterpret_cast<uint8_t *>(field.data()) + 4, uint32_t(8 + padded));
    std::memcpy(field.data() + 8, text, n - 1);
    write_bytes(c, field.data(), qlong(field.size()));
}

void xpcoll_writeheader(object *collective, uint64_t directory) {
    CollectiveRecord *c = collective_record(collective);
    if (!c)
        return;
    uint8_t head[16];
    put32(head, tag("wq@c"));
    put32(head + 4, 16);
    put32(head + 8, uint32_t(directory >> 32));
    put32(head + 12, uint32_t(directory));
    write_bytes(c, head, 16);
}

void xpcoll_writedirectory(object *collective) {
    xpcoll_writechunk(collective, tag("dlst"), write_entries, nullptr);
}

} // extern "C"
