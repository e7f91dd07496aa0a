/*
** core/dictionaries/dictionary.cpp — making, clearing and freeing dictionaries, class
** prototypes, the transaction lock and read-only mode.
*/
#include "core/dictionaries/dictionary_index.h"
#include "core/dictionaries/dictionary_internal.h"

#include "qor/object.h"
#include "qor/symbol.h"

#include <atomic>
#include <mutex>

namespace qor {
namespace {

std::atomic<qlong> g_instances{0};
std::mutex g_prototype_lock; // one prototype per class, even when two threads ask first

// A fresh table and order list, or false with neither made. Read-only
// ones make no lock for the order list (it comes if the mode is left), and
// the table has no buckets yet to hand its mode to.
bool make_storage(qlong slotcount, hashtab **table, linklist **order, bool readonly = false) {
    *table = dictionary_table_new(slotcount);
    *order = readonly ? linklist_new_readonly(1) : linklist_new();
    if (*table && *order) {
        if (readonly)
            (*table)->t_readonly = 1;
        return true;
    }
    if (*table) {
        dictionary_index_detach(*table);
        object_free(*table);
    }
    if (*order)
        object_free(*order);
    *table = nullptr;
    *order = nullptr;
    return false;
}

// The table never owns the entries, so it is chucked; the order list frees
// every entry and, through them, every value they own.
void release_storage(hashtab *table, linklist *order) {
    if (table)
        dictionary_table_free(table);
    if (order)
        object_free(order);
}

} // namespace

hashtab *dictionary_table_new(qlong slotcount) {
    hashtab *table = hashtab_new(slotcount);
    dictionary_index_attach(table);
    return table;
}

void dictionary_table_free(hashtab *table) {
    dictionary_index_detach(table);
    hashtab_chuck(table);
}

qlong dictionary_instances() { return g_instances.load(std::memory_order_relaxed); }

void dictionary_count_instance(int delta) {
    // The debug statistics are inert in this system; the count is kept for
    // whoever turns them on.
    g_instances.fetch_add(delta, std::memory_order_relaxed);
}

bool dictionary_isreadonly(const dictionary *d) { return d->d_order && d->d_order->l_readonly; }

// The edit lock is made at the first edit that needs it: a dictionary read
// from a document is filled in read-only mode and most never take it.
DictionaryEdit::DictionaryEdit(dictionary *d) : held(nullptr) {
    if (d && d->d_table && !dictionary_isreadonly(d) &&
        systhread_mutex_newlock(&d->d_edit, SYSTHREAD_MUTEX_RECURSIVE) == 0)
        held = std::atomic_ref<systhread_mutex>(d->d_edit).load(std::memory_order_acquire);
}

DictionaryEdit::~DictionaryEdit() {
    if (held)
        systhread_mutex_unlock(held);
}

} // namespace qor

using namespace qor;

extern "C" {

dictionary *dictionary_new(void) { return dictionary_new_hashsize(0); }

dictionary *dictionary_new_hashsize(qlong slotcount) {
    return qor::dictionary_make(slotcount, false);
}

} // extern "C"

dictionary *qor::dictionary_make(qlong slotcount, bool readonly) {
    auto *d = static_cast<dictionary *>(object_alloc(dictionary_class()));
    if (!d)
        return nullptr;
    d->d_table = nullptr;
    d->d_order = nullptr;
    d->d_lock = nullptr;
    d->d_edit = nullptr;
    // Both locks come on first use (systhread_mutex_newlock), so a
    // dictionary nobody locks never pays for them.
    if (!make_storage(slotcount, &d->d_table, &d->d_order, readonly)) {
        object_free(d);
        return nullptr;
    }
    dictionary_count_instance(1);
    return d;
}

extern "C" {

void dictionary_free(dictionary *d) {
    if (!d)
        return;
    bool counted = d->d_table != nullptr;
    release_storage(d->d_table, d->d_order);
    d->d_table = nullptr;
    d->d_order = nullptr;
    if (d->d_lock)
        systhread_mutex_free(d->d_lock);
    if (d->d_edit)
        systhread_mutex_free(d->d_edit);
    d->d_lock = d->d_edit = nullptr;
    if (counted)
        dictionary_count_instance(-1);
}

qerr dictionary_clear(dictionary *d) {
    if (!d)
        return QERR_GENERIC;
    hashtab *table;
    linklist *order;
    if (!make_storage(0, &table, &order))
        return QERR_GENERIC;
    {
        DictionaryEdit edit(d);
        std::swap(table, d->d_table);
        std::swap(order, d->d_order);
    }
    release_storage(table, order);
    return 0;
}

dictionary *dictionary_prototypefromclass(qorclass *c) {
    if (!c)
        return nullptr;
    symbol *key = dictionary_symbols().prototype;
    std::lock_guard<std::mutex> guard(g_prototype_lock);
    if (auto *d = static_cast<dictionary *>(class_extra_lookup(c, key)))
        return d;
    dictionary *made = dictionary_new();
    if (!made)
        return nullptr;
    dictionary_readonly(made, 1);
    if (class_extra_store(c, key, &made->d_ob) != QERR_NONE) {
        object_free(made);
        return nullptr;
    }
    return made;
}

void dictionary_transaction_lock(dictionary *d) {
    if (d && d->d_table)
        systhread_mutex_newlock(&d->d_lock, SYSTHREAD_MUTEX_RECURSIVE);
}

void dictionary_transaction_unlock(dictionary *d) {
    if (!d)
        return;
    // Only a caller that locked may unlock, and its lock made the mutex.
    if (systhread_mutex m = std::atomic_ref<systhread_mutex>(d->d_lock).load(std::memory_order_acquire))
        systhread_mutex_unlock(m);
}

void dictionary_readonly(dictionary *d, qlong readonly) {
    if (!d)
        return;
    DictionaryEdit edit(d);
    hashtab_readonly(d->d_table, readonly);
    linklist_readonly(d->d_order, readonly);
}

} // extern "C"
