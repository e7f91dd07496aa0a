/*
** core/freeobject.cpp
** The one way to free an object: the retain count is honoured, the class's
** destructor and then its superclasses' run, the extension and the inlet
** chain go, and the magic is cleared before the memory is released so that
** a stale pointer reads as invalid.
*/
#include "core/obex_record.h"
#include "core/obex_services.h"
#include "core/object_internal.h"
#include "qor/object.h"
#include "qor/post.h"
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

// Frees the elements of the inlet chain from its head. Until inlets exist
// the only element is the extension container.
void free_inlet_chain(object *x) {
    while (object *head = reinterpret_cast<object *>(x->o_inlet)) {
        x->o_inlet =
            reinterpret_cast<struct inlet *>(reinterpret_cast<obex_container *>(head)->c_next);
        freeobject(head);
    }
}

// The steps only full-header objects take before their destructors; false
// when the object must stay.
bool may_free_now(object *x) {
    if (!object_release_canfree(x))
        return false;
    if (object_obex_needsconsolepurge_get(x))
        object_consolepurge();
    // Subscribers will be told "willfree" here, and box classes will hold
    // their scheduler's timer critical region from here to the end of the
    // destructors, once registration and schedulers exist.
    freeing.fetch_add(1);
    if (object_unregister(x) != QERR_NONE) {
        freeing.fetch_sub(1);
        return false;
    }
    return true;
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
        release_memory(x);
        return;
    }
    if (!may_free_now(x))
        return;
    run_destructors(x, c);
    // Clocks (flag 0x10) and queue elements (flag 0x20) will be purged here
    // once schedulers and queues exist.
    object_obex_free_internal(x);
    freeing.fetch_sub(1);
    // The scheduler the object owns and its outlets will be freed here.
    free_inlet_chain(x);
    // Its event-context records will be purged here.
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
