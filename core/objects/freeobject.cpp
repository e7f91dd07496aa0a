/*
** core/objects/freeobject.cpp
** The one way to free an object: the retain count is honoured, subscribers
** hear "willfree", the class's destructor and then its superclasses' run,
** the extension, the outlets and the inlet chain go, and the magic is
** cleared before the memory is released so that a stale pointer reads as
** invalid.
*/
#include "core/legacy/legacy_creation.h"
#include "core/messaging/inout_internal.h"
#include "core/objects/obex_hooks.h"
#include "core/objects/obex_record.h"
#include "core/objects/obex_services.h"
#include "core/objects/object_internal.h"
#include "qor/eventcontext.h"
#include "qor/legacy.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/scheduler.h"
#include "qor/sysmem.h"

#include <atomic>

namespace {

// freeobject calls between unregistration and the end of the destructors.
std::atomic<qlong> freeing{0};

using destructor = void (*)(void *);

// A subclass without a destructor of its own takes its superclass's, so
// the same function can stand several times in a row up the chain: it
// runs once.
void run_destructors(object *x, const qorclass *c) {
    method last = nullptr;
    for (; c; c = c->c_superclass) {
        method fn = c->c_freefun;
        if (!fn || fn == last)
            continue;
        qor::function_cast<destructor>(fn)(x);
        last = fn;
    }
}

// Each outlet unlinks itself from the chain as it is freed; the next one
// is kept first in case one does not.
void free_outlets(object *x) {
    while (auto *head = reinterpret_cast<outlet *>(x->o_outlet)) {
        outlet *next = head->o_next;
        freeobject(head);
        if (reinterpret_cast<outlet *>(x->o_outlet) == head)
            x->o_outlet = reinterpret_cast<struct outlet *>(next);
    }
}

// Inlets likewise; an extension container does not unlink itself.
void free_inlet_chain(object *x) {
    while (auto *head = reinterpret_cast<inlet *>(x->o_inlet)) {
        inlet *next = head->i_next;
        if (qor::is_obex_container(head))
            x->o_inlet = reinterpret_cast<struct inlet *>(next);
        freeobject(head);
        if (reinterpret_cast<inlet *>(x->o_inlet) == head)
            x->o_inlet = reinterpret_cast<struct inlet *>(next);
    }
}

void release_memory(object *x) {
    symbol *hash_x = qor::obex_keys().hash_x;
    if (hash_x->thing == x)
        hash_x->thing = nullptr;
    x->o_magic = 0;
    sysmem_freeptr(x);
}

} // namespace

extern "C" {

critical freeobject_lock_enter(void *p) {
    qorclass *c = qor::object_isvalid(p) ? qor::object_class_of(static_cast<object *>(p)) : nullptr;
    if (!c || !(c->c_flags & CLASS_FLAG_BOX))
        return nullptr;
    critical region = scheduler_get_timer_critical(scheduler_fromobject(p));
    if (!region)
        region = CRITICAL_GLOBAL;
    critical_enter(region);
    return region;
}

void freeobject(void *p) {
    auto *x = static_cast<object *>(p);
    qorclass *c = qor::object_isvalid(x) && x->o_messlist ? qor::object_class_of(x) : nullptr;
    if (!c) {
        error("freeobject: %lx: bad object",
              static_cast<unsigned long>(reinterpret_cast<uintptr_t>(x)));
        return;
    }
    if (c->c_headerkind != 0) {
        run_destructors(x, c);
        // A short-header class given an extension slot has an extension
        // like any other; it must not outlive the object.
        object_obex_free_internal(x);
        if (g_qor_newest == x)
            g_qor_newest = nullptr;
        release_memory(x);
        return;
    }
    if (!object_release_canfree(x))
        return;
    if (object_obex_needsconsolepurge_get(x) && qor::obex_hooks().object_consolepurge)
        qor::obex_hooks().object_consolepurge();
    object_notify(x, qor::inout_syms().willfree, nullptr);
    critical region = freeobject_lock_enter(x);
    freeing.fetch_add(1);
    if (object_unregister(x) != QERR_NONE) {
        freeing.fetch_sub(1);
        if (region)
            critical_exit(region);
        return;
    }
    // Nothing the object left scheduled or queued may run on it once its
    // destructor has started taking it apart.
    const qlong purge = object_obex_flags_get(x);
    if (purge & OBEX_FLAG_SCHEDPURGE) {
        scheduler *own = scheduler_fromobject(x);
        scheduler_purgeclocks(own, x);
        if (own != scheduler_getglobal())
            scheduler_purgeclocks(scheduler_getglobal(), x);
    }
    if (purge & OBEX_FLAG_QUEUEPURGE)
        sched_purgeqelems(x);
    run_destructors(x, c);
    object_obex_free_internal(x);
    freeing.fetch_sub(1);
    if (region)
        critical_exit(region);
    // The scheduler the object owns will be freed here.
    free_outlets(x);
    free_inlet_chain(x);
    eventcontext_purge(x);
    // The newest-object cell never names a freed object: an object box
    // that a document says was already made reads it.
    if (g_qor_newest == x)
        g_qor_newest = nullptr;
    release_memory(x);
}

qerr object_free(void *p) {
    auto *x = static_cast<object *>(p);
    if (!x || !x->o_messlist)
        return QERR_BADARG;
    // A pointer without the magic is reported, and not freed.
    if (!qor::object_isvalid(x)) {
        freeobject(x);
        return QERR_BADARG;
    }
    freeobject(x);
    return QERR_NONE;
}

qlong within_freeobject(void) { return freeing.load(); }

} // extern "C"
