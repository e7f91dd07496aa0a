/*
** files/loading/qdev_read.cpp
** loader_loadqdev: the chunks of a device document, each a four-character
** tag, a 32-bit little-endian length and the payload. A length is checked
** against what is left of the file before any memory is taken for it, so
** a damaged or hostile length cannot ask for gigabytes.
*/
#include "qor/loader.h"

#include "qor/eventcontext.h"
#include "qor/dictionary.h"
#include "qor/path.h"
#include "qor/symbol.h"
#include "qor/sysfile.h"
#include "qor/sysmem.h"

namespace {

constexpr uint32_t kHeader = FOURCC('q', 'd', 'p', 'f');
constexpr uint32_t kPatcher = FOURCC('p', 't', 'c', 'h');
constexpr uint32_t kKinds[] = {FOURCC('a', 'a', 'a', 'a'), FOURCC('i', 'i', 'i', 'i'),
                               FOURCC('m', 'm', 'm', 'm')};

uint32_t tag_of(const unsigned char b[4]) {
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
}

uint32_t little_endian(const unsigned char b[4]) {
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

// The bytes left after the file position; -1 when it cannot be told.
qlong remaining(filehandle f) {
    qlong size = 0, position = 0;
    if (sysfile_geteof(f, &size) != QERR_NONE || sysfile_getpos(f, &position) != QERR_NONE)
        return -1;
    return size - position;
}

bool is_kind(uint32_t kind) {
    for (uint32_t k : kKinds)
        if (k == kind)
            return true;
    return false;
}

// The information dictionary of the device load in progress, if any.
dictionary *device_info() {
    for (eventcontext *c = eventcontext_get(); c; c = c->previous)
        if (c->kind == EVENTCONTEXT_LOADING && c->variant == EVENTCONTEXT_VARIANT_QDEV)
            return static_cast<dictionary *>(c->data);
    return nullptr;
}

} // namespace

extern "C" {

qerr loader_loadqdev_nextblock_oftype(filehandle file, uint32_t *tag, qlong *length,
                                      char ***payload) {
    if (!file || !tag || !length || !payload)
        return QERR_GENERIC;
    *payload = nullptr;
    for (;;) {
        unsigned char head[8];
        qlong count = sizeof head;
        if (sysfile_read(file, &count, head) != QERR_NONE || count != qlong(sizeof head))
            return QERR_GENERIC;
        const uint32_t found = tag_of(head);
        const qlong size = qlong(little_endian(head + 4));
        if (size > remaining(file))
            return QERR_GENERIC;
        if (*tag && *tag != found) {
            if (sysfile_setpos(file, SYSFILE_FROMMARK, size) != QERR_NONE)
                return QERR_GENERIC;
            continue;
        }
        handle h = sysmem_newhandle(size);
        if (!h)
            return QERR_OUTOFMEM;
        count = size;
        if (size && (sysfile_read(file, &count, *h) != QERR_NONE || count != size)) {
            sysmem_freehandle(h);
            return QERR_GENERIC;
        }
        *tag = found;
        *length = size;
        *payload = h;
        return QERR_NONE;
    }
}

qerr loader_loadqdev_tohandle(const char *filename, int16_t path, char ***payload) {
    if (!filename || !payload)
        return QERR_GENERIC;
    *payload = nullptr;
    filehandle f = nullptr;
    if (path_opensysfile(filename, path, &f, PATH_READ_PERM) != QERR_NONE)
        return QERR_GENERIC;
    uint32_t tag = kHeader;
    qlong length = 0;
    handle header = nullptr;
    qerr err = loader_loadqdev_nextblock_oftype(f, &tag, &length, &header);
    if (err == QERR_NONE) {
        const auto *bytes = reinterpret_cast<const unsigned char *>(*header);
        const uint32_t kind = length >= 4 ? tag_of(bytes) : 0;
        sysmem_freehandle(header);
        if (is_kind(kind))
            if (dictionary *info = device_info())
                dictionary_appendlong(info, gensym("qdevtype"), qlong(kind));
        // The patcher is looked for after the header only.
        tag = kPatcher;
        err = loader_loadqdev_nextblock_oftype(f, &tag, &length, payload);
    }
    sysfile_close(f);
    return err == QERR_NONE ? QERR_NONE : QERR_GENERIC;
}

} // extern "C"
