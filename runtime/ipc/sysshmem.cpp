/*
** runtime/ipc/sysshmem.cpp
** Named shared memory of the C interface: a record of the platform's
** mapping.
*/
#include "platform/ipc/shared_memory.h"
#include "qor/sysmem.h"
#include "qor/sysshmem.h"

// Keeps one platform mapping in a heap record that the caller holds. sysshmem_alloc makes the
// record and maps the memory, the getters read from it, and sysshmem_close ends both, after which
// a pointer from sysshmem_getptr must not be used.
struct sysshmem_record {
    qor::platform::SharedMapping mapping;
};

qerr sysshmem_alloc(sysshmem **record, const char *name, qlong size, qlong flags) {
    if (!record || !name || size < 0)
        return QERR_GENERIC;
    // No constructor runs here: the mapping starts out as zeroed bytes.
    auto *x = static_cast<sysshmem *>(sysmem_newptrclear(sizeof(sysshmem)));
    if (!x)
        return QERR_GENERIC;
    if (!qor::platform::shared_memory_map(name, static_cast<size_t>(size),
                                          (flags & SYSSHMEM_FLAGS_READONLY) != 0, x->mapping)) {
        // The record is dropped and *record stays untouched when mapping fails.
        sysmem_freeptr(x);
        return QERR_GENERIC;
    }
    *record = x;
    return QERR_NONE;
}

qerr sysshmem_open(sysshmem **record, const char *name, qlong flags) {
    return sysshmem_alloc(record, name, 0, flags);
}

qerr sysshmem_close(sysshmem *record) {
    if (!record)
        return QERR_GENERIC;
    bool ok = qor::platform::shared_memory_unmap(record->mapping);
    // Freed even if unmapping failed, so a failed close must not be repeated.
    sysmem_freeptr(record);
    return ok ? QERR_NONE : QERR_GENERIC;
}

qlong sysshmem_getsize(sysshmem *record) {
    return record ? static_cast<qlong>(record->mapping.size) : 0;
}

void *sysshmem_getptr(sysshmem *record) { return record ? record->mapping.address : nullptr; }
