/*
** core/messaging/outlet_cache.cpp
** The event-probe cache of an outlet, read by patch-line probes. Outlets
** do not record their messages there, so a probe always finds it empty.
*/
#include "core/messaging/inout_internal.h"
#include "qor/sysmem.h"

#include <mutex>

namespace {

// Constant-initialised and never destroyed in effect (its destructor does
// nothing), so taking it needs no allocation that could fail.
std::mutex &cache_lock() {
    static std::mutex lock;
    return lock;
}

} // namespace

extern "C" {

void outlet_cache_init(void) { cache_lock(); }

qlong outlet_cache_getdata(outlet *x, symbol **selector, qlong *argc, atom **argv, qlong *counter) {
    if (!x)
        return 0;
    std::lock_guard<std::mutex> hold(cache_lock());
    const qlong cached = x->o_cache_argc;
    const atom *source = cached == 1 ? &x->o_cache_atom : x->o_cache_argv;
    if (selector)
        *selector = x->o_cache_selector;
    if (argc && argv) {
        if (*argv && *argc > 0) {
            qlong n = *argc < cached ? *argc : cached;
            for (qlong i = 0; i < n && source; i++)
                (*argv)[i] = source[i];
            *argc = n;
        } else {
            *argv =
                cached > 0 ? static_cast<atom *>(sysmem_newptr(cached * sizeof(atom))) : nullptr;
            qlong n = *argv ? cached : 0;
            for (qlong i = 0; i < n && source; i++)
                (*argv)[i] = source[i];
            *argc = n;
        }
    }
    if (counter)
        *counter = x->o_cache_counter;
    return (x->o_flags & OUTLET_FLAG_CACHED) ? 1 : 0;
}

} // extern "C"
