/*
** core/containers/hashtab.cpp — making, clearing and freeing hash tables, and their
** buckets, which appear on the first store into a slot.
*/
#include "core/containers/container_classes.h"
#include "core/containers/container_notify.h"
#include "core/containers/hashtab_internal.h"
#include "core/containers/linklist_internal.h"

#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <vector>

namespace qor {

const HashtabSymbols &hashtab_symbols() {
    static const HashtabSymbols syms{gensym("hashtab_entry_new"), gensym("hashtab_entry_free"),
                                     gensym("hashtab_free")};
    return syms;
}

// Two threads storing into one empty slot at once: one bucket wins, the
// other is freed, and both stores land in the winner.
linklist *ht_bucket_make(hashtab *x, const void *key) {
    std::atomic_ref<linklist *> slot(x->t_slots[ht_slot(x, key)]);
    linklist *bucket = slot.load(std::memory_order_acquire);
    if (bucket)
        return bucket;
    linklist *made = linklist_new_readonly(x->t_readonly);
    if (!made)
        return nullptr;
    if (slot.compare_exchange_strong(bucket, made, std::memory_order_acq_rel,
                                     std::memory_order_acquire))
        return made;
    freeobject(made);
    return bucket;
}

hashtab_entry *ht_find(linklist *bucket, const void *key) {
    for (linklist_element *e = bucket->l_head; e; e = e->next) {
        auto *entry = static_cast<hashtab_entry *>(e->item);
        if (entry && entry->e_key == key)
            return entry;
    }
    return nullptr;
}

bool ht_is_object(void *value) { return value && !object_isnogood(value); }

void ht_release(void *value, qlong flags) {
    if (!value || ht_reference(flags))
        return;
    if (flags & HASHTAB_RAWMEMORY)
        sysmem_freeptr(value);
    else if (ht_is_object(value))
        freeobject(value);
}

static void ht_announce(hashtab *x, symbol *message, void *data) {
    if (!(x->t_flags & HASHTAB_SILENT))
        container_notify(x, message, data);
}

// Frees every bucket, and with it every entry and the values they own.
static void ht_empty(hashtab *x) {
    for (qlong i = 0; i < x->t_slotcount; i++) {
        linklist *bucket = std::atomic_ref<linklist *>(x->t_slots[i]).exchange(nullptr);
        if (bucket)
            freeobject(bucket);
    }
}

// The items of a bucket taken out, each with its element (null when the
// element was freed), in one hold of its lock; a bucket a walk is in is
// cleared as a list of references, the way that keeps the walk safe.
static void ht_empty_bucket(linklist *bucket, std::vector<ht_taken_entry> &items, bool unshared) {
    items.clear();
    ListLock held = unshared ? ll_wrlock_unshared(bucket) : ll_wrlock(bucket);
    if (ll_iterating(bucket) == 0 && !bucket->l_walks &&
        !std::atomic_ref<linklist_element *>(bucket->l_visiting).load(std::memory_order_relaxed)) {
        // Nothing walks the bucket or stands on one of its elements: the
        // whole chain comes out at once.
        linklist_element *next;
        for (linklist_element *e = bucket->l_head; e; e = next) {
            next = e->next;
            void *item = e->item;
            e->item = nullptr;
            if (item)
                items.push_back({static_cast<hashtab_entry *>(item), e});
            else
                sysmem_freeptr(e);
        }
        bucket->l_head = bucket->l_tail = bucket->l_position = nullptr;
        ll_setcount(bucket, 0);
        ll_unlock(held);
        return;
    }
    if (ll_iterating(bucket) == 0) {
        linklist_element *next;
        for (linklist_element *e = bucket->l_head; e; e = next) {
            next = e->next;
            void *item = e->item;
            e->item = nullptr;
            ll_unlink(bucket, e);
            ll_forget(bucket, e);
            if (item)
                items.push_back({static_cast<hashtab_entry *>(item), e});
            else
                sysmem_freeptr(e);
        }
        ll_unlock(held);
        return;
    }
    ll_unlock(held);
    std::vector<void *> listed(size_t(linklist_getsize(bucket)));
    listed.resize(size_t(linklist_makearray(bucket, listed.data(), qlong(listed.size()))));
    for (void *item : listed)
        items.push_back({static_cast<hashtab_entry *>(item), nullptr});
    const qlong flags = linklist_getflags(bucket);
    linklist_flags(bucket, LINKLIST_REFERENCE);
    linklist_clear(bucket);
    linklist_flags(bucket, flags);
}

static void ht_take(hashtab *x, void (*take)(const ht_taken_entry &taken, void *data), void *data,
                    bool unshared) {
    if (!x || !x->t_slots || !take)
        return;
    std::vector<ht_taken_entry> items;
    for (qlong i = 0; i < x->t_slotcount; i++) {
        // The buckets lie apart: a few slots ahead, each bucket and then
        // (read only where no other thread can change it) its first
        // element and that element's entry are asked for before they are
        // reached.
        if (i + 8 < x->t_slotcount)
            __builtin_prefetch(ht_bucket_at(x, i + 8));
        if (unshared && i + 4 < x->t_slotcount)
            if (linklist *ahead = ht_bucket_at(x, i + 4))
                __builtin_prefetch(ahead->l_head);
        if (unshared && i + 2 < x->t_slotcount)
            if (linklist *ahead = ht_bucket_at(x, i + 2); ahead && ahead->l_head)
                __builtin_prefetch(ahead->l_head->item, 1);
        linklist *bucket = ht_bucket_at(x, i);
        if (!bucket || std::atomic_ref<qlong>(bucket->l_count).load(std::memory_order_relaxed) == 0)
            continue;
        ht_empty_bucket(bucket, items, unshared);
        for (const ht_taken_entry &taken : items) {
            hashtab_entry *entry = taken.entry;
            // What the table's flags said of its values, the entry now says
            // alone.
            entry->e_flags |= x->t_flags & (HASHTAB_REFERENCE | HASHTAB_DATA | HASHTAB_RAWMEMORY);
            entry->e_owner = nullptr;
            take(taken, data);
        }
    }
    ht_announce(x, hashtab_symbols().table_free, nullptr);
}

void ht_take_entries(hashtab *x, void (*take)(const ht_taken_entry &taken, void *data),
                     void *data) {
    ht_take(x, take, data, false);
}

void ht_take_entries_unshared(hashtab *x, void (*take)(const ht_taken_entry &taken, void *data),
                              void *data) {
    ht_take(x, take, data, true);
}

void ht_take_entries(hashtab *x, void (*take)(hashtab_entry *entry, void *data), void *data) {
    struct Taking {
        void (*take)(hashtab_entry *, void *);
        void *data;
    } taking{take, data};
    if (!take)
        return;
    ht_take_entries(
        x,
        [](const ht_taken_entry &taken, void *d) {
            sysmem_freeptr(taken.element);
            auto *t = static_cast<Taking *>(d);
            t->take(taken.entry, t->data);
        },
        &taking);
}

} // namespace qor

using namespace qor;

extern "C" {

hashtab *hashtab_new(qlong slotcount) {
    if (slotcount <= 0)
        slotcount = HASHTAB_DEFAULT_SLOTS;
    if (slotcount % 2 == 0)
        slotcount++;
    if (slotcount > INT64_MAX / static_cast<qlong>(sizeof(linklist *)))
        return nullptr;
    auto *x = static_cast<hashtab *>(object_alloc(hashtab_class()));
    if (!x)
        return nullptr;
    x->t_slotcount = slotcount;
    x->t_slots = nullptr;
    x->t_readonly = 0;
    x->t_flags = 0;
    x->t_extra = nullptr;
    x->t_slots = static_cast<linklist **>(sysmem_newptrclear(slotcount * sizeof(linklist *)));
    if (!x->t_slots) {
        object_free(x);
        return nullptr;
    }
    return x;
}

void hashtab_free(hashtab *x) {
    if (!x || !x->t_slots)
        return;
    ht_empty(x);
    sysmem_freeptr(x->t_slots);
    x->t_slots = nullptr;
    ht_announce(x, hashtab_symbols().table_free, nullptr);
}

qerr hashtab_clear(hashtab *x) {
    if (!x || !x->t_slots)
        return QERR_GENERIC;
    ht_empty(x);
    ht_announce(x, hashtab_symbols().table_free, nullptr);
    return 0;
}

static qlong ht_entry_null(void *entry, void *) {
    hashtab_entry_null(static_cast<hashtab_entry *>(entry));
    return 0;
}

qerr hashtab_chuck(hashtab *x) {
    if (!x)
        return QERR_GENERIC;
    hashtab_funall(x, ht_entry_null, nullptr);
    ht_announce(x, hashtab_symbols().table_free, nullptr);
    object_free(x);
    return QERR_GENERIC;
}

void hashtab_readonly(hashtab *x, qlong readonly) {
    if (!x)
        return;
    x->t_readonly = readonly;
    for (qlong i = 0; x->t_slots && i < x->t_slotcount; i++)
        if (linklist *bucket = ht_bucket_at(x, i))
            linklist_readonly(bucket, readonly);
}

void hashtab_flags(hashtab *x, qlong flags) {
    if (x)
        x->t_flags = flags;
}

qlong hashtab_getflags(hashtab *x) { return x ? x->t_flags : 0; }

} // extern "C"
