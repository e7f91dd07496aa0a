/*
** core/messaging/outlet_cache.cpp
** The event-probe cache of an outlet and its client: while a patch line
** probes the outlet, every message it sends is copied here and the line
** is told; an outlet nobody probes records nothing.
*/
#include "core/messaging/inout_internal.h"
#include "qor/message.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <mutex>

namespace {

// Never destroyed in effect, so taking it needs no allocation that could
// fail. Recursive: the client told of a message may read the cache back
// at once on the same thread.
std::recursive_mutex &cache_lock() {
    static auto *lock = new std::recursive_mutex();
    return *lock;
}

bool store(outlet *x, qlong argc, const atom *argv) {
    if (argc == 1) {
        x->o_cache_atom = argv[0];
        x->o_cache_argc = 1;
        return true;
    }
    if (argc > x->o_cache_argc || !x->o_cache_argv) {
        auto *grown = static_cast<atom *>(
            sysmem_resizeptr(x->o_cache_argv, (argc > 0 ? argc : 1) * qlong{sizeof(atom)}));
        if (!grown)
            return false;
        x->o_cache_argv = grown;
    }
    for (qlong i = 0; i < argc; i++)
        x->o_cache_argv[i] = argv[i];
    x->o_cache_argc = argc;
    return true;
}

} // namespace

namespace qor {

void outlet_cache_setclient(outlet *x, object *client) {
    std::lock_guard<std::recursive_mutex> hold(cache_lock());
    x->o_probeclient = client;
    if (client)
        x->o_flags |= OUTLET_FLAG_PROBED;
    else
        x->o_flags &= static_cast<uint8_t>(~OUTLET_FLAG_PROBED);
}

// The client is told under the lock, so once it detaches it is never
// called again, whatever thread was sending; it may read the cache then.
void outlet_cache_record(outlet *x, symbol *selector, qlong argc, const atom *argv) {
    std::lock_guard<std::recursive_mutex> hold(cache_lock());
    // A list sent without a selector is cached as "list".
    if (!selector && argc > 0 && argv)
        selector = gensym("list");
    if (!selector || !x->o_probeclient || !store(x, argv ? argc : 0, argv))
        return;
    x->o_cache_selector = selector;
    x->o_cache_counter++;
    x->o_flags |= OUTLET_FLAG_CACHED;
    object_method(x->o_probeclient, gensym("setdata"), x);
}

} // namespace qor

extern "C" {

void outlet_cache_init(void) { cache_lock(); }

qlong outlet_cache_getdata(outlet *x, symbol **selector, qlong *argc, atom **argv, qlong *counter) {
    if (!x)
        return 0;
    std::lock_guard<std::recursive_mutex> hold(cache_lock());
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
