/*
** core/containers/hashtab_internal.h
** What the hash-table files share: slots and buckets, the ownership rule
** for values, and the notification symbols.
*/
#pragma once

#include "qor/hashtab.h"

#include <atomic>

namespace qor {

struct HashtabSymbols {
    symbol *entry_new;  // "hashtab_entry_new"
    symbol *entry_free; // "hashtab_entry_free"
    symbol *table_free; // "hashtab_free"
};
const HashtabSymbols &hashtab_symbols();

inline qlong ht_slot(const hashtab *x, const void *key) {
    return key ? static_cast<qlong>(reinterpret_cast<uintptr_t>(key) %
                                    static_cast<uint64_t>(x->t_slotcount))
               : 0;
}

// The bucket of a slot, or null while the slot is empty.
inline linklist *ht_bucket_at(hashtab *x, qlong slot) {
    return std::atomic_ref<linklist *>(x->t_slots[slot]).load(std::memory_order_acquire);
}
inline linklist *ht_bucket(hashtab *x, const void *key) { return ht_bucket_at(x, ht_slot(x, key)); }
// The key's bucket, made when the slot is empty; null when none can be made.
linklist *ht_bucket_make(hashtab *x, const void *key);

// The first entry with the key; the bucket's lock must be held.
hashtab_entry *ht_find(linklist *bucket, const void *key);
// The same in a table that no other thread can reach while it is read (its
// owner took it out of everyone else's way): no lock is taken, nor need
// the table be marked read-only for it.
inline hashtab_entry *ht_find_unshared(hashtab *x, const void *key) {
    linklist *bucket = x && x->t_slots ? ht_bucket(x, key) : nullptr;
    return bucket ? ht_find(bucket, key) : nullptr;
}

inline bool ht_reference(qlong flags) { return flags & (HASHTAB_REFERENCE | HASHTAB_DATA); }
// Whether a value points at an object (it carries the validity magic).
bool ht_is_object(void *value);
// Releases a value that its flags let the table free.
void ht_release(void *value, qlong flags);

// Entries kept for another table: the table is emptied without freeing
// its entries, each going to `take` with its key and value (and owned by
// it from then on); the buckets stay, empty, for the keys to come. A
// table refilled with the same keys over and over (a restore of a
// device's values) then makes and frees no entry objects.
void ht_take_entries(hashtab *x, void (*take)(hashtab_entry *entry, void *data), void *data);
// An entry taken out together with the bucket element that held it: an
// entry adopted again with its element takes nothing from the heap, nor
// gives the element back to it when taken out again.
struct ht_taken_entry {
    hashtab_entry *entry;
    linklist_element *element; // the caller's to free (sysmem) when not adopted
};
void ht_take_entries(hashtab *x, void (*take)(const ht_taken_entry &taken, void *data),
                     void *data);
// The same from a table no other thread can reach: no bucket's lock taken.
void ht_take_entries_unshared(hashtab *x, void (*take)(const ht_taken_entry &taken, void *data),
                              void *data);
// Stores an entry no table holds (one ht_take_entries gave out) under
// its own key with its value and flags: false, and nothing changed,
// when the key is there already or the bucket cannot take it.
bool ht_adopt_entry(hashtab *x, hashtab_entry *entry);
// The same through an element ht_take_entries gave out with it (null: one
// is made); false leaves the element the caller's.
bool ht_adopt_entry(hashtab *x, const ht_taken_entry &taken);

// Makes the entries that stores add (hashtab_entry_new). A test swaps in
// one that fails, to show that a store without an entry changes nothing.
// Returns the maker it replaces.
using EntryMaker = hashtab_entry *(*)(void *key, void *value);
EntryMaker ht_entry_maker(EntryMaker maker);

} // namespace qor
