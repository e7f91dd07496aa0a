/*
** files/handles/sysfile_record.h
** The file-handle record and the few questions every handle operation
** asks of it: is it memory, where do its bytes start, how much memory
** lies behind it.
*/
#pragma once

#include "qor/sysfile.h"
#include "qor/sysmem.h"

#include <cstdint>

struct _filestruct {
    int32_t fd;        /* the open file; -1 for memory */
    uint32_t flags;    /* enum sysfile_flags */
    uint64_t offset;   /* where the window starts */
    uint64_t length;   /* the window's length, or the memory's logical length */
    int64_t position;  /* memory only, from the window's start; files keep theirs */
    char **memory;     /* a memory handle, or the holder of a block's address */
    object *owner;     /* told "fclose" */
    uint64_t capacity; /* a memory block's size (a handle knows its own) */
};

namespace qor {

inline bool sysfile_is_memory(const _filestruct *fh) { return fh->memory != nullptr; }
inline bool sysfile_is_window(const _filestruct *fh) { return fh->flags & SYSFILE_SUBFILE; }
/* Memory, or a window: both keep their length in the record. */
inline bool sysfile_has_length(const _filestruct *fh) {
    return sysfile_is_memory(fh) || sysfile_is_window(fh);
}

/* The bytes a memory-backed handle may use, from the memory's start. */
inline uint64_t sysfile_allocated(const _filestruct *fh) {
    if (fh->flags & SYSFILE_MEMORY_BLOCK)
        return fh->capacity;
    return uint64_t(sysmem_handlesize(fh->memory));
}

/* The handle's position as the platform's file has it, window included. */
qerr sysfile_filepos(const _filestruct *fh, int64_t *absolute);

} // namespace qor
