/*
** core/memory/sysmem_handle.cpp
** Relocatable handles: sizing with a report when the platform answers a
** size other than the one asked, appending bytes and text, and the legacy
** handle calls.
*/
#include "core/memory/alloc_failure.h"
#include "platform/system/memhandle.h"
#include "qor/post.h"
#include "qor/sysmem.h"

#include <cstring>

namespace {

// count more bytes would overflow the size of the handle
bool too_many(handle h, qlong count) { return count > INT64_MAX - sysmem_handlesize(h); }

} // namespace

extern "C" {

handle sysmem_newhandle(qlong size) {
    handle h = qor::alloc_should_fail() ? nullptr : qor::memhandle_new(size);
    qlong actual = qor::memhandle_size(h);
    if (actual != size)
        cpost("sysmem_newhandle: allocsize %lld is not equal to requested size %lld\n",
              static_cast<long long>(actual), static_cast<long long>(size));
    return h;
}

handle sysmem_newhandleclear(qlong size) {
    handle h = sysmem_newhandle(size);
    if (h) {
        sysmem_hlock(h);
        std::memset(*h, 0, static_cast<size_t>(sysmem_handlesize(h)));
        sysmem_hunlock(h);
    }
    return h;
}

qlong sysmem_handlesize(handle h) { return qor::memhandle_size(h); }

qerr sysmem_resizehandle(handle h, qlong newsize) {
    // Growing is what can run out of memory; shrinking never fails.
    int err = h && newsize > qor::memhandle_size(h) && qor::alloc_should_fail()
                  ? qor::MEMHANDLE_NOMEM
                  : qor::memhandle_setsize(h, newsize);
    qlong actual = qor::memhandle_size(h);
    if (h && actual != newsize)
        cpost("sysmem_resizehandle: allocsize %lld is not equal to requested size %lld\n",
              static_cast<long long>(actual), static_cast<long long>(newsize));
    return err;
}

qlong sysmem_lockhandle(handle h, qlong lock) {
    qlong was = qor::memhandle_state(h) & qor::MEMHANDLE_LOCKED;
    if (lock)
        qor::memhandle_lock(h);
    else
        qor::memhandle_unlock(h);
    return was;
}

void sysmem_hlock(handle h) { qor::memhandle_lock(h); }
void sysmem_hunlock(handle h) { qor::memhandle_unlock(h); }
void sysmem_freehandle(handle h) { qor::memhandle_dispose(h); }

qerr sysmem_ptrandhand(const void *bytes, handle h, qlong count) {
    if (!bytes || !h || count <= 0 || too_many(h, count))
        return QERR_GENERIC;
    qlong old = sysmem_handlesize(h);
    qerr err = sysmem_resizehandle(h, old + count);
    if (err)
        return err;
    sysmem_hlock(h);
    std::memcpy(*h + old, bytes, static_cast<size_t>(count));
    sysmem_hunlock(h);
    return 0;
}

qerr sysmem_ptrbeforehand(const void *bytes, handle h, qlong count) {
    if (!bytes || !h || count <= 0 || too_many(h, count))
        return QERR_GENERIC;
    qlong old = sysmem_handlesize(h);
    qerr err = sysmem_resizehandle(h, old + count);
    if (err)
        return err;
    sysmem_hlock(h);
    std::memmove(*h + count, *h, static_cast<size_t>(old));
    std::memcpy(*h, bytes, static_cast<size_t>(count));
    sysmem_hunlock(h);
    return 0;
}

qerr sysmem_appendtextptrtohand(const char *text, handle h) {
    if (!text || !h)
        return QERR_GENERIC;
    auto length = static_cast<qlong>(std::strlen(text));
    if (too_many(h, length + 1))
        return QERR_GENERIC;
    qlong old = sysmem_handlesize(h);
    // A terminated text continues on its zero; an unterminated one behind it.
    qlong at = (old > 0 && (*h)[old - 1] == 0) ? old - 1 : old;
    qerr err = sysmem_resizehandle(h, at + length + 1);
    if (err)
        return err;
    std::memcpy(*h + at, text, static_cast<size_t>(length) + 1);
    return 0;
}

qerr sysmem_nullterminatehandle(handle h) {
    if (!h)
        return QERR_GENERIC;
    qlong size = sysmem_handlesize(h);
    if (size > 0 && (*h)[size - 1] == 0)
        return 0;
    // A handle that could not grow is still unterminated: say so.
    qerr err = sysmem_resizehandle(h, size + 1);
    if (err)
        return err;
    (*h)[size] = 0;
    return 0;
}

qerr growhandle(handle h, qlong size) { return sysmem_resizehandle(h, size) ? -1 : 0; }
handle newhandle(qlong size) { return sysmem_newhandle(size); }
void disposhandle(handle h) { sysmem_freehandle(h); }

} // extern "C"
