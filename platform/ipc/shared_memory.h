/*
** platform/ipc/shared_memory.h
** POSIX named shared memory mapped whole into this process.
*/
#pragma once

#include <cstddef>

namespace qor::platform {

struct SharedMapping {
    void *address = nullptr;
    size_t size = 0;
    int fd = -1;
};

/* With a nonzero size: removes any object of the name, makes it anew
   (exclusively, mode 0600) with that size. With size 0: opens the
   existing object at its own size. Maps it shared, read-only or readable
   and writable. False on failure, with nothing left open. */
bool shared_memory_map(const char *name, size_t size, bool readonly, SharedMapping &out);
/* Unmaps and closes; false when either fails. */
bool shared_memory_unmap(SharedMapping &m);

} // namespace qor::platform
