/*
** core/dictionaries/dictionary_keys.cpp — keys and entries as a whole: counting, the
** key lists in table and in insertion order, removing entries, and walking
** them in order.
*/
#include "core/dictionaries/dictionary_index.h"
#include "core/dictionaries/dictionary_internal.h"

#include "qor/atom.h"
#include "qor/object.h"
#include "qor/sysmem.h"

#include <cassert>
#include <utility>

namespace qor {
namespace {

// Takes the key's entry out of table and order; the caller frees it.
dictionary_entry *take_entry(dictionary *d, symbol *key) {
    if (!d || !d->d_table || !d->d_order)
        return nullptr;
    DictionaryEdit edit(d);
    IndexWrite index(d->d_table);
    void *found = nullptr;
    if (hashtab_lookup(d->d_table, key, &found) != 0 || !found)
        return nullptr;
    hashtab_chuckkey(d->d_table, key);
    index.remove(key); // after the announcement, which may have written back
    linklist_chuckobject(d->d_order, found);
    return static_cast<dictionary_entry *>(found);
}

// linklist_funall's callback: the walk hands every entry to the caller's fn.
qlong walk_entry(void *item, void *data) {
    auto *walk = static_cast<std::pair<dictionary_fun, void *> *>(data);
    walk->first(static_cast<dictionary_entry *>(item), walk->second);
    return 0;
}

} // namespace

void dictionary_walk_reading(dictionary *d, dictionary_fun fn, void *data) {
    if (!d || !d->d_order || !fn)
        return;
    linklist *order = d->d_order;
    if (!dictionary_isreadonly(d) || ll_iterating(order)) {
        dictionary_funall(d, fn, data);
        return;
    }
    [[maybe_unused]] qlong edits = ll_edits(order);
    for (linklist_element *e = order->l_head; e; e = e->next) {
        // Entries lie wherever they were allocated: ask for the next ones
        // while this one is written.
        if (linklist_element *n = e->next) {
            __builtin_prefetch(n->next);
            __builtin_prefetch(n->item);
        }
        if (e->item)
            fn(static_cast<dictionary_entry *>(e->item), data);
        assert(ll_edits(order) == edits);
    }
}

} // namespace qor

using namespace qor;

extern "C" {

qlong dictionary_getentrycount(dictionary *d) {
    return d && d->d_order ? linklist_getsize(d->d_order) : 0;
}

qerr dictionary_getkeys(dictionary *d, qlong *count, symbol ***keys) {
    if (!count || !keys)
        return QERR_GENERIC;
    *count = 0;
    *keys = nullptr; // always a new array, never the caller's
    if (!d || !d->d_table)
        return 0;
    return hashtab_getkeys(d->d_table, count, keys);
}

qerr dictionary_getkeys_ordered(dictionary *d, qlong *count, symbol ***keys) {
    if (!count || !keys)
        return QERR_GENERIC;
    *count = 0;
    *keys = nullptr;
    if (!d || !d->d_order)
        return 0;
    DictionaryEdit edit(d); // no entry leaves while its key is read
    qlong size = linklist_getsize(d->d_order);
    if (size <= 0)
        return 0;
    auto **entries = static_cast<void **>(sysmem_newptr(size * sizeof(void *)));
    auto **out = static_cast<symbol **>(sysmem_newptr(size * sizeof(symbol *)));
    if (!entries || !out) {
        sysmem_freeptr(entries);
        sysmem_freeptr(out);
        return QERR_GENERIC;
    }
    qlong n = linklist_makearray(d->d_order, entries, size);
    for (qlong i = 0; i < n; i++)
        out[i] = static_cast<dictionary_entry *>(entries[i])->e_key;
    sysmem_freeptr(entries);
    *count = n;
    *keys = out;
    return 0;
}

void dictionary_freekeys(dictionary *, qlong, symbol **keys) {
    if (keys)
        sysmem_freeptr(keys);
}

symbol *dictionary_getorderedkey(dictionary *d, qlong index) {
    if (!d || !d->d_order)
        return nullptr;
    DictionaryEdit edit(d);
    auto *e = static_cast<dictionary_entry *>(linklist_getindex(d->d_order, index));
    return e ? e->e_key : nullptr;
}

qerr dictionary_deleteentry(dictionary *d, symbol *key) {
    dictionary_entry *e = take_entry(d, key);
    if (!e)
        return QERR_GENERIC;
    object_free(e); // and with it the value it owns
    return 0;
}

qerr dictionary_chuckentry(dictionary *d, symbol *key) {
    dictionary_entry *e = take_entry(d, key);
    if (!e)
        return QERR_GENERIC;
    {
        std::lock_guard<std::mutex> guard(entry_lock(e));
        atom_setlong(&e->e_value, 0);
    }
    object_free(e);
    return 0;
}

void dictionary_funall(dictionary *d, dictionary_fun fn, void *data) {
    if (!d || !d->d_order || !fn)
        return;
    std::pair<dictionary_fun, void *> walk{fn, data};
    linklist_funall(d->d_order, walk_entry, &walk);
}

} // extern "C"
