#pragma once
// The input opened as a collective named "fuzz.wqf" from a handle the
// collective takes over, and held once: what the collective targets share.

#include "projects/collectives/collective.h"

#include "qor/sysfile.h"
#include "qor/sysmem.h"

#include <cstdint>
#include <cstring>

namespace qor::fuzz {

// The collective, referenced once (dereference it when done), or null
// when the bytes open as none.
inline object *collective_from_bytes(const uint8_t *data, size_t size) {
    handle h = sysmem_newhandle(qlong(size));
    if (!h)
        return nullptr;
    if (size)
        std::memcpy(*h, data, size);
    filehandle f = nullptr;
    if (sysfile_openhandle(h, SYSFILE_HANDOVER, &f) != 0) {
        sysmem_freehandle(h);
        return nullptr;
    }
    object *c = xpcoll_opensysfile("fuzz.wqf", FOURCC('w', 'q', '@', 'c'), f, 0, 0, 0, nullptr);
    if (!c) {
        sysfile_close(f);
        return nullptr;
    }
    xpcoll_reference(c);
    return c;
}

} // namespace qor::fuzz
