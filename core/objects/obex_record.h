/*
** core/objects/obex_record.h
** The object extension's fixed record (mobex), kept in the extra pointer of
** the extension's hash table, and the extension container that holds the
** extension of an object that has no inlet yet.
*/
#pragma once

#include "qor/hashtab.h"
#include "qor/obex.h"

#include <atomic>
#include <cstddef>

struct _linklist;

/* The values the object system reads on every notification, registration
   and free. Fields in this order. */
struct mobex {
    int64_t flags;        /* enum obex_flag */
    symbol *name_space;   /* registration namespace, null while unregistered */
    symbol *name;         /* registered name, null while unregistered */
    method notify;        /* MOBEX_NOTIFY_UNKNOWN until looked up; null: none */
    hashtab *attributes;  /* "attributes": the object's own attributes */
    object *patcher;      /* "#P" */
    object *box;          /* "#B" */
    void *time;           /* "time" */
    int32_t retain;       /* changed only atomically; starts at 1 */
    object *scheduler;    /* "#S" */
    int64_t servercount;  /* registered objects this object is attached to */
    void *servers;        /* the server itself (count 1) or a linklist (2 and more) */
    object *registration; /* the registration record while registered */
    uint64_t serial;      /* object_serial, 0 until asked; changed only atomically */
    void *parameter;      /* "_parameter": the parameter record, looked up on every value */
    struct qorclass *attributes_class; /* the class whose count holds "attributes", or null */
};

/* A notify function not looked up yet. */
#define MOBEX_NOTIFY_UNKNOWN ((method)(intptr_t)74)

/* The extension container. Its words stand where an inlet keeps the same
   things, so that the head of an inlet chain, container or inlet, is read
   alike: owner at the inlet's owner, extension at the inlet's extension. */
struct obex_container {
    messlist *c_messlist; /* short header */
    int64_t c_magic;
    void *c_unused_destination;
    object *c_owner;
    symbol *c_unused_selector;
    method c_unused_method;
    object *c_next; /* next element of the inlet chain: always null */
    void *c_unused_feeders;
    uint8_t c_flags;
    hashtab *c_obex;
};
static_assert(offsetof(obex_container, c_owner) == 24, "owner where an inlet keeps it");
static_assert(offsetof(obex_container, c_next) == 48, "next where an inlet keeps it");
static_assert(offsetof(obex_container, c_obex) == 72, "extension where an inlet keeps it");
static_assert(sizeof(obex_container) == 80, "an inlet's size");

namespace qor {

/* The record's flags. Notifiers read them on any thread while attach and
   detach change them, so every access is whole and every change one
   atomic step. */
inline int64_t mobex_flags(mobex *r) {
    return std::atomic_ref<int64_t>(r->flags).load(std::memory_order_relaxed);
}
inline void mobex_setflags(mobex *r, int64_t bits, bool on) {
    std::atomic_ref<int64_t> flags(r->flags);
    if (on)
        flags.fetch_or(bits, std::memory_order_relaxed);
    else
        flags.fetch_and(~bits, std::memory_order_relaxed);
}

/* The fixed record of an extension, null when it has none. */
inline mobex *obex_record(hashtab *obex) {
    return obex ? static_cast<mobex *>(obex->t_extra) : nullptr;
}

/* The extension and record of an object, null when it has none. */
hashtab *obex_of(void *x);
mobex *mobex_of(void *x);

/* A new extension: a 7-slot table holding a zero-filled record whose
   notify cache is unknown and whose retain count is 1. */
hashtab *obex_make();

/* The registry's tables, made by the boot: namespace to registration
   table, and registered object to its pointer-map record. Null before. */
hashtab *registered_namespaces();
hashtab *registered_pointers();

/* Counters of the changes that move a look-up's answer, for callers that
   keep answers (core/objects/lookup_epochs.cpp). The attribute epoch moves
   whenever an object or a class gains or loses an attribute and whenever
   an attribute's getter or setter is replaced; the binding epoch whenever
   an object's "#P" or any "##plugdevice##" entry is stored or removed.
   Answers kept from before a change are not to be used after it. */
extern std::atomic<uint64_t> g_attribute_epoch, g_binding_epoch;
inline uint64_t attribute_epoch() { return g_attribute_epoch.load(std::memory_order_acquire); }
void attribute_layout_changed();
inline uint64_t binding_epoch() { return g_binding_epoch.load(std::memory_order_acquire); }
void binding_changed();

/* Which objects may have attributes of their own: each class counts its
   objects whose extension's record holds an "attributes" table, kept
   where the record's "attributes" is stored, removed or freed with the
   extension, and moved when an extension is set on an object of another
   class. An extension without a record, whose table is read without one,
   makes every object a candidate for good. */
extern std::atomic<bool> g_unrecorded_extensions;
bool may_have_own_attributes(void *x);
/* The record's "attributes" becoming `now`, for the object x (null when
   the extension ends with no object to name). */
void own_attributes_replaced(mobex *r, void *x, const void *now);
/* An extension set on an object. */
void extension_placed(void *x, hashtab *obex);

/* What the record mirrors, read there without the look-up's comparisons
   with every mirrored key (what object_obex_lookup answers for "attributes",
   "_parameter" and "#P"; null when the object has none): every value a
   parameter sets and every attribute found by name asks. */
hashtab *obex_own_attributes(void *x);
void *obex_parameter(void *x);
object *obex_patcher(void *x);

/* Deletes a key of the extension's table (freeing what the table owns),
   and forgets it in the fixed record when the record mirrors it. */
qerr obex_delete(void *x, symbol *key);

} // namespace qor
