/*
** projects/collectives/collective_writer.cpp
** The collective writer: big-endian chunks, a "wq@c" header holding the
** directory's offset, the stored runs in the order they were added, and
** a "dlst" chunk of one "dire" chunk per entry with its type, name, size,
** offset, version, flags and date. A failed write marks the writer, so
** a broken collective is never finished as if whole.
*/
#include "projects/collectives/collective_writer.h"

#include "core/classes/class_record.h"

#include "qor/class.h"
#include "qor/object.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysfile.h"

#include <limits>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr uint32_t fourcc(const char (&c)[5]) {
    return uint32_t(uint8_t(c[0])) << 24 | uint32_t(uint8_t(c[1])) << 16 |
           uint32_t(uint8_t(c[2])) << 8 | uint32_t(uint8_t(c[3]));
}

struct Entry {
    std::string name;
    uint32_t type, offset, size, flags, moddate;
};

struct collectivewriter {
    object ob;
    filehandle fh;
    std::vector<Entry> *entries;
    uint64_t end;
    bool failed;
};

qorclass *g_class = nullptr;
std::once_flag g_once;

void writer_free(collectivewriter *x) {
    if (x->fh)
        sysfile_close(x->fh);
    delete x->entries;
}

void make_class() {
    g_class = class_new("collectivewriter", nullptr, qor::as_method(writer_free),
                        sizeof(collectivewriter), nullptr, 0);
    class_register(gensym("nobox"), g_class);
}

void put32(std::string &out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(char(uint8_t(v >> shift)));
}

void put64(std::string &out, uint64_t v) {
    put32(out, uint32_t(v >> 32));
    put32(out, uint32_t(v));
}

// A chunk: tag, length counting its own 8 bytes, payload.
std::string chunk(uint32_t tag, const std::string &payload) {
    std::string out;
    put32(out, tag);
    put32(out, uint32_t(8 + payload.size()));
    return out + payload;
}

std::string field32(const char (&tag)[5], uint32_t v) {
    std::string payload;
    put32(payload, v);
    return chunk(fourcc(tag), payload);
}

// The text, its zero byte, and zeros up to a multiple of four.
std::string fieldtext(const char (&tag)[5], const std::string &text) {
    std::string payload = text;
    payload.push_back('\0');
    while (payload.size() % 4)
        payload.push_back('\0');
    return chunk(fourcc(tag), payload);
}

std::string header(uint64_t directory) {
    std::string payload;
    put64(payload, directory);
    return chunk(fourcc("wq@c"), payload);
}

bool write_all(collectivewriter *x, const char *bytes, qlong size) {
    qlong count = size;
    if (x->failed || sysfile_write(x->fh, &count, bytes) != QERR_NONE || count != size)
        x->failed = true;
    return !x->failed;
}

} // namespace

namespace qor {

object *collective_beginwrite(const char *name, int16_t path) {
    std::call_once(g_once, make_class);
    filehandle fh = nullptr;
    if (!name)
        return nullptr;
    if (qerr err = path_createsysfile(name, path, fourcc("wq@c"), &fh); err != QERR_NONE) {
        error("%s: can't create file error %d", name, int(err));
        return nullptr;
    }
    auto *x = static_cast<collectivewriter *>(object_alloc(g_class));
    if (x)
        x->entries = new (std::nothrow) std::vector<Entry>;
    if (!x || !x->entries) {
        if (x)
            object_free(x);
        sysfile_close(fh);
        return nullptr;
    }
    x->fh = fh;
    const std::string h = header(0);
    sysfile_seteof(fh, 0);
    write_all(x, h.data(), qlong(h.size()));
    x->end = h.size();
    return &x->ob;
}

qerr collective_addbytes(object *writer, const char *name, uint32_t type, const char *bytes,
                         qlong size, uint64_t flags, uint64_t moddate) {
    auto *x = reinterpret_cast<collectivewriter *>(writer);
    constexpr uint64_t limit = std::numeric_limits<uint32_t>::max();
    if (!x || !name || size < 0 || (size > 0 && !bytes) || x->end + uint64_t(size) > limit)
        return QERR_GENERIC;
    if (!write_all(x, bytes, size))
        return QERR_GENERIC;
    x->entries->push_back(
        {name, type, uint32_t(x->end), uint32_t(size), uint32_t(flags), uint32_t(moddate)});
    x->end += uint64_t(size);
    return QERR_NONE;
}

void collective_endwrite(object *writer) {
    auto *x = reinterpret_cast<collectivewriter *>(writer);
    if (!x)
        return;
    std::string list;
    for (const Entry &e : *x->entries) {
        std::string fields = field32("type", e.type);
        if (!e.name.empty())
            fields += fieldtext("fnam", e.name);
        fields += field32("sz32", e.size) + field32("of32", e.offset) + field32("vers", 0) +
                  field32("flag", e.flags) + field32("mdat", e.moddate);
        list += chunk(fourcc("dire"), fields);
    }
    const std::string directory = chunk(fourcc("dlst"), list);
    write_all(x, directory.data(), qlong(directory.size()));
    const std::string h = header(x->end);
    if (!x->failed && sysfile_setpos(x->fh, SYSFILE_FROMSTART, 0) == QERR_NONE)
        write_all(x, h.data(), qlong(h.size()));
    object_free(x);
}

} // namespace qor
