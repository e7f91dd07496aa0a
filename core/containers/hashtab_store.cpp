/*
** core/containers/hashtab_store.cpp — storing, looking up and removing keys. A key is
** found and its entry changed under one hold of its bucket's lock; values
** that leave are released, and clients told, after the lock is given back.
*/
#include "core/containers/container_notify.h"
#include "core/containers/hashtab_internal.h"
#include "core/containers/linklist_internal.h"
#include "core/memory/sysmem_arena.h"

#include "qor/object.h"

using namespace qor;

namespace {

enum class Replace { release_old, keep_old_and_flags };

std::atomic<EntryMaker> g_maker{hashtab_entry_new};

hashtab_entry *ht_entry_make(hashtab *x, void *key, void *value, qlong flags) {
    hashtab_entry *entry = g_maker.load(std::memory_order_relaxed)(key, value);
    if (entry) {
        entry->e_flags = flags;
        entry->e_owner = x;
    }
    return entry;
}

// Frees an entry that never made it into a table, leaving its value alone.
void ht_entry_discard(hashtab_entry *entry) {
    entry->e_value = nullptr;
    freeobject(entry);
}

void ht_announce(hashtab *x, qlong entryflags, symbol *message, void *key) {
    if (!((x->t_flags | entryflags) & HASHTAB_SILENT)) {
        ArenaScope clients(nullptr); // what clients make is theirs, not the table's
        container_notify(x, message, key);
    }
}

qerr ht_store(hashtab *x, void *key, void *value, qlong flags, Replace mode) {
    if (!x || !x->t_slots)
        return QERR_GENERIC;
    linklist *bucket = ht_bucket_make(x, key);
    if (!bucket)
        return QERR_GENERIC;
    // An empty bucket cannot hold the key: its entry is made before the
    // lock rather than between two takings of it (a key that came
    // meanwhile still wins, and the entry made goes).
    hashtab_entry *made = nullptr;
    if (std::atomic_ref<qlong>(bucket->l_count).load(std::memory_order_relaxed) == 0) {
        made = ht_entry_make(x, key, value, flags);
        if (!made)
            return QERR_GENERIC;
    }
    ListLock held = ll_wrlock(bucket);
    hashtab_entry *entry = ht_find(bucket, key);
    if (!entry && !made) {
        // Allocated without the lock; the key may have come meanwhile.
        ll_unlock(held);
        made = ht_entry_make(x, key, value, flags);
        if (!made)
            return QERR_GENERIC;
        held = ll_wrlock(bucket);
        entry = ht_find(bucket, key);
    }
    void *old = nullptr;
    qlong oldflags = 0, entryflags = flags;
    if (entry) {
        old = entry->e_value;
        oldflags = entry->e_flags;
        entry->e_value = value;
        if (mode == Replace::release_old)
            entry->e_flags = flags;
        entryflags = entry->e_flags;
    } else if (linklist_append_nolock(bucket, made) < 0) {
        ll_unlock(held);
        ht_entry_discard(made);
        return QERR_GENERIC;
    }
    ll_unlock(held);
    if (entry) {
        if (made)
            ht_entry_discard(made);
        // The same value stored again is still held: nothing is released.
        if (mode == Replace::release_old && old != value)
            ht_release(old, x->t_flags | oldflags);
    }
    ht_announce(x, entryflags, hashtab_symbols().entry_new, key);
    return 0;
}

} // namespace

namespace qor {

bool ht_adopt_entry(hashtab *x, hashtab_entry *entry) {
    return ht_adopt_entry(x, ht_taken_entry{entry, nullptr});
}

bool ht_adopt_entry(hashtab *x, const ht_taken_entry &taken) {
    hashtab_entry *entry = taken.entry;
    if (!x || !x->t_slots || !entry)
        return false;
    linklist *bucket = ht_bucket_make(x, entry->e_key);
    if (!bucket)
        return false;
    ListLock held = ll_wrlock(bucket);
    bool linked = false;
    if (!ht_find(bucket, entry->e_key)) {
        if (linklist_element *e = taken.element) {
            e->item = entry;
            e->next = e->prev = nullptr;
            e->flags = 0;
            e->marked = 0;
            ll_link_before(bucket, e, nullptr);
            linked = true;
        } else {
            linked = linklist_append_nolock(bucket, entry) >= 0;
        }
    }
    if (!linked) {
        ll_unlock(held);
        return false;
    }
    entry->e_owner = x;
    ll_unlock(held);
    ht_announce(x, entry->e_flags, hashtab_symbols().entry_new, entry->e_key);
    return true;
}

} // namespace qor

namespace {

// Runs fn(entry) under the read lock of the key's bucket; -1 when absent.
template <class Fn> qerr ht_with_entry(hashtab *x, void *key, Fn &&fn) {
    if (!x || !x->t_slots)
        return QERR_GENERIC;
    linklist *bucket = ht_bucket(x, key);
    if (!bucket)
        return QERR_GENERIC;
    ListLock held = ll_rdlock(bucket);
    hashtab_entry *entry = ht_find(bucket, key);
    if (entry)
        fn(entry);
    ll_unlock(held);
    return entry ? 0 : -1;
}

qerr ht_remove(hashtab *x, void *key, bool chuck) {
    if (!x || !x->t_slots)
        return QERR_GENERIC;
    linklist *bucket = ht_bucket(x, key);
    if (!bucket)
        return QERR_GENERIC;
    symbol *message = hashtab_symbols().entry_free;
    qlong entryflags = 0;
    if (chuck) {
        // Clients hear of it while the entry still holds its value.
        if (ht_with_entry(x, key, [&](hashtab_entry *e) { entryflags = e->e_flags; }) != 0)
            return QERR_GENERIC;
        ht_announce(x, entryflags, message, key);
    }
    ListLock held = ll_wrlock(bucket);
    hashtab_entry *entry = ht_find(bucket, key);
    if (entry) {
        entryflags = entry->e_flags;
        // A value held by reference, or chucked, must outlive the entry.
        if (chuck || ht_reference(x->t_flags | entryflags))
            entry->e_value = nullptr;
    }
    ll_unlock(held);
    if (!entry)
        return chuck ? 0 : -1;
    if (!chuck)
        ht_announce(x, entryflags, message, key);
    linklist_deleteobject(bucket, entry);
    return 0;
}

} // namespace

EntryMaker qor::ht_entry_maker(EntryMaker maker) { return g_maker.exchange(maker); }

extern "C" {

qerr hashtab_storeflags(hashtab *x, void *key, void *value, qlong flags) {
    if (flags & HASHTAB_DUPLICATE) {
        // Always a new entry, after any others with the key.
        if (!x || !x->t_slots)
            return QERR_GENERIC;
        linklist *bucket = ht_bucket_make(x, key);
        if (!bucket)
            return QERR_GENERIC;
        qlong stored = flags & ~static_cast<qlong>(HASHTAB_DUPLICATE);
        hashtab_entry *made = ht_entry_make(x, key, value, stored);
        if (!made)
            return QERR_GENERIC;
        if (linklist_append(bucket, made) < 0) {
            ht_entry_discard(made);
            return QERR_GENERIC;
        }
        ht_announce(x, stored, hashtab_symbols().entry_new, key);
        return 0;
    }
    return ht_store(x, key, value, flags, Replace::release_old);
}

qerr hashtab_store(hashtab *x, void *key, void *value) {
    return hashtab_storeflags(x, key, value, 0);
}

qerr hashtab_storelong(hashtab *x, void *key, qlong number) {
    return hashtab_storeflags(x, key, reinterpret_cast<void *>(number), HASHTAB_DATA);
}

qerr hashtab_storesym(hashtab *x, void *key, symbol *value) {
    return hashtab_storeflags(x, key, value, HASHTAB_DATA);
}

qerr hashtab_store_safe(hashtab *x, void *key, void *value) {
    return ht_store(x, key, value, 0, Replace::keep_old_and_flags);
}

qerr hashtab_lookup(hashtab *x, void *key, void **value) {
    if (!value)
        return QERR_GENERIC;
    *value = nullptr;
    return ht_with_entry(x, key, [&](hashtab_entry *e) { *value = e->e_value; });
}

qerr hashtab_lookuplong(hashtab *x, void *key, qlong *number) {
    if (!number)
        return QERR_GENERIC;
    *number = 0;
    return ht_with_entry(x, key,
                         [&](hashtab_entry *e) { *number = reinterpret_cast<qlong>(e->e_value); });
}

qerr hashtab_lookupsym(hashtab *x, void *key, symbol **value) {
    if (!value)
        return QERR_GENERIC;
    *value = nullptr;
    return ht_with_entry(x, key,
                         [&](hashtab_entry *e) { *value = static_cast<symbol *>(e->e_value); });
}

qerr hashtab_lookupentry(hashtab *x, void *key, hashtab_entry **entry) {
    if (!entry)
        return QERR_GENERIC;
    *entry = nullptr;
    return ht_with_entry(x, key, [&](hashtab_entry *e) { *entry = e; });
}

qerr hashtab_lookupflags(hashtab *x, void *key, void **value, qlong *flags) {
    if (!value || !flags)
        return QERR_GENERIC;
    *value = nullptr;
    *flags = 0;
    return ht_with_entry(x, key, [&](hashtab_entry *e) {
        *value = e->e_value;
        *flags = e->e_flags;
    });
}

qlong hashtab_getkeyflags(hashtab *x, void *key) {
    qlong flags = 0;
    ht_with_entry(x, key, [&](hashtab_entry *e) { flags = e->e_flags; });
    return flags;
}

// The entry's flags decide what becomes of its value; the entry object
// itself stays the bucket's to free (giving its element the flags too
// would only leak the entry when it is removed).
qerr hashtab_keyflags(hashtab *x, void *key, qlong flags) {
    if (!x || !x->t_slots)
        return QERR_GENERIC;
    linklist *bucket = ht_bucket(x, key);
    if (!bucket)
        return QERR_GENERIC;
    ListLock held = ll_wrlock(bucket);
    hashtab_entry *entry = ht_find(bucket, key);
    if (entry)
        entry->e_flags = flags & ~static_cast<qlong>(HASHTAB_DUPLICATE);
    ll_unlock(held);
    return entry ? 0 : -1;
}

qerr hashtab_delete(hashtab *x, void *key) { return ht_remove(x, key, false); }

qerr hashtab_chuckkey(hashtab *x, void *key) { return ht_remove(x, key, true); }

} // extern "C"
