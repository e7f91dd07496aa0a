/*
** projects/collectives/collective_chunks.cpp
** Reading a collective chunk by chunk. Lengths come from outside: a chunk
** read from the file is checked against the file's end before its payload
** is allocated, and a chunk inside a payload against what is left of it.
*/
#include "projects/collectives/collective_chunks.h"

#include "projects/collectives/collective.h"
#include "projects/collectives/collective_directory.h"
#include "projects/collectives/collective_record.h"

#include "qor/sysfile.h"
#include "qor/sysmem.h"

#include <cstring>

namespace {

// The read position starts at 0. On null the payload still belongs to the caller, which has to
// free it.
xpcoll_chunk *new_chunk(xpcoll_chunk *parent, uint8_t *payload, uint32_t length, uint32_t tag) {
    auto *c = static_cast<xpcoll_chunk *>(sysmem_newptrclear(sizeof(xpcoll_chunk)));
    if (c)
        *c = {parent, payload, length, tag, 0};
    return c;
}

// The child's payload points into the parent's block, so it is valid only while the parent lives.
qerr from_payload(xpcoll_chunk *parent, xpcoll_chunk **chunk) {
    size_t pos = parent->pos;
    bool malformed = false;
    qor::CollectiveChunk c;
    // The length counts the 8-byte header but the payload doesn't hold it: a parent of length 40
    // has 32 bytes to walk.
    if (!qor::collective_nextchunk(parent->payload, parent->length - 8, &pos, &c, &malformed))
        return QERR_GENERIC;
    *chunk = new_chunk(parent, const_cast<uint8_t *>(c.payload), uint32_t(c.size + 8), c.tag);
    if (!*chunk)
        return QERR_GENERIC;
    // Moved only once the chunk exists, so a failed allocation leaves the parent at the same
    // child.
    parent->pos = uint32_t(pos);
    return QERR_NONE;
}

qerr from_file(filehandle fh, xpcoll_chunk **chunk) {
    qlong at = 0, eof = 0;
    uint8_t head[8];
    qlong count = 8;
    if (!fh || sysfile_getpos(fh, &at) != QERR_NONE || sysfile_geteof(fh, &eof) != QERR_NONE ||
        at >= eof || eof - at < 8 || sysfile_read(fh, &count, head) != QERR_NONE || count != 8)
        return QERR_GENERIC;
    const uint32_t length = qor::collective_be32(head + 4);
    // A length under 8 would wrap round in the subtraction below. The end is measured from the
    // header's start: with 20 bytes left, 20 passes and 21 is refused.
    if (length < 8 || qlong(length) > eof - at)
        return QERR_GENERIC;
    // The extra byte keeps the request above zero for a chunk that is only a header.
    auto *payload = static_cast<uint8_t *>(sysmem_newptr(qlong(length - 8) + 1));
    count = qlong(length - 8);
    if (!payload || (count && (sysfile_read(fh, &count, payload) != QERR_NONE ||
                               count != qlong(length - 8)))) {
        sysmem_freeptr(payload);
        return QERR_GENERIC;
    }
    *chunk = new_chunk(nullptr, payload, length, qor::collective_be32(head));
    // No chunk owns the payload yet, so it is freed here.
    if (!*chunk) {
        sysmem_freeptr(payload);
        return QERR_GENERIC;
    }
    return QERR_NONE;
}

} // namespace

extern "C" {

qerr xpcoll_readheader(object *collective, uint64_t *offset) {
    qor::CollectiveRecord *c = qor::collective_record(collective);
    if (!c || !offset)
        return QERR_GENERIC;
    return qor::collective_readheader(c->file, offset);
}

qerr xpcoll_loaddirectory(object *collective) {
    qor::CollectiveRecord *c = qor::collective_record(collective);
    if (!c || !c->entries)
        return QERR_GENERIC;
    const qerr err = qor::collective_loaddirectory(c->file, *c->entries, c,
                                                   c->name ? c->name->name : "", false);
    // Done after a failed load too, so the index follows whatever entries the reader left.
    qor::collective_reindex(c);
    return err;
}

qerr xpcoll_getchunk(object *collective, xpcoll_chunk *parent, xpcoll_chunk **chunk) {
    if (!chunk)
        return QERR_GENERIC;
    *chunk = nullptr;
    // With a parent the collective is not looked at, and the file position stays where it was.
    if (parent)
        return parent->payload ? from_payload(parent, chunk) : qerr(QERR_GENERIC);
    qor::CollectiveRecord *c = qor::collective_record(collective);
    return c ? from_file(c->file, chunk) : qerr(QERR_GENERIC);
}

void xpcoll_freechunk(xpcoll_chunk *chunk) {
    if (!chunk)
        return;
    // Only a chunk read from the file owns its block; a child's pointer lies inside its parent's.
    // The parent is tested but not read, so a child may be freed after it.
    if (!chunk->parent)
        sysmem_freeptr(chunk->payload);
    sysmem_freeptr(chunk);
}

xpcentry *xpcoll_getnamedentry(object *collective, const char *name) {
    qor::CollectiveRecord *c = qor::collective_record(collective);
    return c ? const_cast<xpcentry *>(qor::collective_findentry(c, name, 0)) : nullptr;
}

} // extern "C"
