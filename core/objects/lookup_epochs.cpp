/*
** core/objects/lookup_epochs.cpp
** Counters of the changes that move what a look-up by name answers:
** which attribute an object answers to, or what an attribute's accessors
** are; and where an object's patcher or a patcher's host device is bound.
** Also each class's count of objects holding attributes of their own, so
** that a look-up by name skips the extension of an object whose class has
** none.
** A value path that keeps such answers keeps them while its counter
** stands, instead of asking again for every value.
*/
#include "core/classes/class_record.h"
#include "core/objects/obex_record.h"
#include "core/objects/object_internal.h"

#include <atomic>

namespace qor {

// Start at 1: 0 stays free for "never looked up". Read inline by every
// value a parameter sets.
constinit std::atomic<uint64_t> g_attribute_epoch{1};
constinit std::atomic<uint64_t> g_binding_epoch{1};

void attribute_layout_changed() { g_attribute_epoch.fetch_add(1, std::memory_order_acq_rel); }

void binding_changed() { g_binding_epoch.fetch_add(1, std::memory_order_acq_rel); }

constinit std::atomic<bool> g_unrecorded_extensions{false};

namespace {

void count_in(qorclass *c, int64_t by) {
    if (c)
        std::atomic_ref<int64_t>(c->c_own_attribute_objects).fetch_add(by, std::memory_order_acq_rel);
}

} // namespace

bool may_have_own_attributes(void *x) {
    if (g_unrecorded_extensions.load(std::memory_order_acquire))
        return true;
    if (!object_isvalid(x))
        return false;
    qorclass *c = object_class_of(static_cast<object *>(x));
    return c && std::atomic_ref<int64_t>(c->c_own_attribute_objects)
                        .load(std::memory_order_acquire) > 0;
}

void own_attributes_replaced(mobex *r, void *x, const void *now) {
    if (!r->attributes && now) {
        qorclass *c = object_isvalid(x) ? object_class_of(static_cast<object *>(x)) : nullptr;
        // A table stored for no object of a class is found by no count.
        if (!c)
            g_unrecorded_extensions.store(true, std::memory_order_release);
        r->attributes_class = c;
        count_in(c, 1);
    } else if (r->attributes && !now) {
        count_in(r->attributes_class, -1);
        r->attributes_class = nullptr;
    }
}

void extension_placed(void *x, hashtab *obex) {
    if (!obex)
        return;
    mobex *r = obex_record(obex);
    if (!r) {
        g_unrecorded_extensions.store(true, std::memory_order_release);
        return;
    }
    qorclass *c = object_isvalid(x) ? object_class_of(static_cast<object *>(x)) : nullptr;
    if (!r->attributes || r->attributes_class == c)
        return;
    count_in(r->attributes_class, -1);
    r->attributes_class = c;
    count_in(c, 1);
    if (!c)
        g_unrecorded_extensions.store(true, std::memory_order_release);
}

} // namespace qor
