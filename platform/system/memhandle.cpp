/*
** platform/system/memhandle.cpp
** Relocatable memory handles over the C allocator. The handle is the
** address of the first field of a fixed master record; only the data area
** the record points at is ever reallocated.
*/
#include "platform/system/memhandle.h"

#include <cerrno>
#include <cstdlib>
#include <new>

static_assert(qor::MEMHANDLE_NOMEM == -ENOMEM && qor::MEMHANDLE_LOCKED_ERR == -EBUSY &&
              qor::MEMHANDLE_BADARG == -EINVAL);

namespace qor {
namespace {

struct MasterRecord {
    char *data; /* first: the handle points here */
    uint64_t size;
    uint64_t capacity; /* bytes allocated behind data, at least 1 */
    uint8_t state;
};

MasterRecord *record_of(handle h) { return reinterpret_cast<MasterRecord *>(h); }

// The data area is never null, so *h is always a usable address even for
// an empty handle.
uint64_t capacity_for(qlong size) { return size > 0 ? static_cast<uint64_t>(size) : 1; }

} // namespace

handle memhandle_new(qlong size) {
    if (size < 0)
        return nullptr;
    auto *rec = new (std::nothrow) MasterRecord{};
    if (!rec)
        return nullptr;
    rec->capacity = capacity_for(size);
    rec->data = static_cast<char *>(std::malloc(rec->capacity));
    if (!rec->data) {
        delete rec;
        return nullptr;
    }
    rec->size = static_cast<uint64_t>(size);
    return &rec->data;
}

void memhandle_dispose(handle h) {
    if (!h)
        return;
    MasterRecord *rec = record_of(h);
    std::free(rec->data);
    delete rec;
}

qlong memhandle_size(handle h) { return h ? static_cast<qlong>(record_of(h)->size) : 0; }

int memhandle_setsize(handle h, qlong size) {
    if (!h || size < 0)
        return MEMHANDLE_BADARG;
    MasterRecord *rec = record_of(h);
    uint64_t want = static_cast<uint64_t>(size);
    bool locked = rec->state & MEMHANDLE_LOCKED;
    if (want <= rec->capacity && (locked || want == rec->size)) {
        rec->size = want;
        return MEMHANDLE_OK;
    }
    if (locked)
        return MEMHANDLE_LOCKED_ERR;
    uint64_t capacity = capacity_for(size);
    void *moved = std::realloc(rec->data, capacity);
    if (!moved) {
        // A shrink that cannot reallocate keeps the larger area.
        if (want > rec->capacity)
            return MEMHANDLE_NOMEM;
        rec->size = want;
        return MEMHANDLE_OK;
    }
    rec->data = static_cast<char *>(moved);
    rec->capacity = capacity;
    rec->size = want;
    return MEMHANDLE_OK;
}

uint8_t memhandle_state(handle h) { return h ? record_of(h)->state : 0; }

void memhandle_lock(handle h) {
    if (h)
        record_of(h)->state |= MEMHANDLE_LOCKED;
}

void memhandle_unlock(handle h) {
    if (h)
        record_of(h)->state &= static_cast<uint8_t>(~MEMHANDLE_LOCKED);
}

} // namespace qor
