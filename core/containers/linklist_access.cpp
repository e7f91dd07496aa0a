/*
** core/containers/linklist_access.cpp — reading a linked list: size, items by index and
** by pointer, stepping through it, copying it out, and searching with a
** test function (which runs under the list's lock).
*/
#include "core/containers/linklist_internal.h"

#include "qor/atom.h"
#include "qor/hashtab.h"

using namespace qor;

extern "C" {

// Answers questions about a linked list by taking its lock, scanning from the head and releasing
// the lock before returning. Plain lookups share the read side, while stepping takes the write
// side because it moves l_position, which ll_find tries before it scans. Size, list flags and the
// iterating state are read without the lock. Searches that return an index count from 0 and give
// -1 for no match. Items come back as bare pointers, and the lock no longer covers them once the
// call returns.
qlong linklist_getsize(linklist *x) {
    // The relaxed load gives a whole value but orders nothing else, so the count may be out of
    // date by the time it is used.
    return x ? std::atomic_ref<qlong>(x->l_count).load(std::memory_order_relaxed) : 0;
}

void *linklist_getindex(linklist *x, qlong index) {
    if (!x)
        return nullptr;
    ListLock held = ll_rdlock(x);
    linklist_element *e = ll_at(x, index);
    void *item = e ? e->item : nullptr;
    ll_unlock(held);
    return item;
}

qlong linklist_objptr2index(linklist *x, void *item) {
    // Null is refused because an element emptied during a walk keeps a null item until the sweep,
    // and would otherwise match.
    if (!x || !item)
        return -1;
    ListLock held = ll_rdlock(x);
    qlong index = 0, found = -1;
    // Emptied elements are counted too, which keeps the index in step with the one ll_at uses for
    // linklist_getindex.
    for (linklist_element *e = x->l_head; e; e = e->next, index++) {
        if (e->item == item) {
            found = index;
            break;
        }
    }
    ll_unlock(held);
    return found;
}

qlong linklist_makearray(linklist *x, void **array, qlong size) {
    if (!x || !array)
        return -1;
    ListLock held = ll_rdlock(x);
    // Stays -1 for an empty list, so 0 comes back only when the list has elements but size leaves
    // no room. Five elements and a size of 3 give 3.
    qlong n = -1;
    if (x->l_head) {
        n = 0;
        for (linklist_element *e = x->l_head; e && n < size; e = e->next)
            array[n++] = e->item;
    }
    ll_unlock(held);
    return n;
}

qlong linklist_makeatomarray(linklist *x, atom *atoms, qlong size) {
    if (!x || !atoms)
        return -1;
    ListLock held = ll_rdlock(x);
    qlong n = -1;
    if (x->l_head) {
        n = 0;
        for (linklist_element *e = x->l_head; e && n < size; e = e->next)
            atom_setobj(atoms + n++, e->item);
    }
    ll_unlock(held);
    return n;
}

// linklist_next, _prev and _last move the position element, so they take
// the write side even though they only read the items.
void linklist_next(linklist *x, void *item, void **out) {
    if (!out)
        return;
    *out = nullptr;
    if (!x)
        return;
    ListLock held = ll_wrlock(x);
    // Moving the position makes the next step quick and keeps duplicates apart. In A, A, B with no
    // position set, the first call with A moves to the second A; the next call with A starts there
    // and gives B. An item that is not found leaves the position alone.
    if (linklist_element *e = ll_find(x, item)) {
        x->l_position = e->next;
        *out = e->next ? e->next->item : nullptr;
    }
    ll_unlock(held);
}

void linklist_prev(linklist *x, void *item, void **out) {
    if (!out)
        return;
    *out = nullptr;
    if (!x)
        return;
    ListLock held = ll_wrlock(x);
    if (linklist_element *e = ll_find(x, item)) {
        x->l_position = e->prev;
        *out = e->prev ? e->prev->item : nullptr;
    }
    ll_unlock(held);
}

void linklist_last(linklist *x, void **out) {
    if (!out)
        return;
    *out = nullptr;
    if (!x)
        return;
    ListLock held = ll_wrlock(x);
    // Sets up a backward walk: linklist_prev on the returned item finds it at once instead of
    // scanning from the head.
    x->l_position = x->l_tail;
    *out = x->l_tail ? x->l_tail->item : nullptr;
    ll_unlock(held);
}

qlong linklist_getflags(linklist *x) { return x ? x->l_flags : 0; }

qlong linklist_getobjptrflags(linklist *x, void *item) {
    if (!x)
        return 0;
    ListLock held = ll_rdlock(x);
    linklist_element *e = ll_find(x, item);
    qlong flags = e ? e->flags : 0;
    ll_unlock(held);
    return flags;
}

qlong linklist_isiterating(linklist *x) { return x ? ll_iterating(x) : 0; }

// The element is handed out after the lock is released, so the pointer holds only as long as
// nothing removes that element.
linklist_element *linklist_objptr2nodeptr(linklist *x, void *item) {
    if (!x)
        return nullptr;
    ListLock held = ll_rdlock(x);
    linklist_element *e = ll_find(x, item);
    ll_unlock(held);
    return e;
}

qlong linklist_findfirst_hashkey(linklist *x, void **out, void *key) {
    if (out)
        *out = nullptr;
    if (!x)
        return -1;
    ListLock held = ll_rdlock(x);
    qlong index = 0, found = -1;
    for (linklist_element *e = x->l_head; e; e = e->next, index++) {
        // The cast requires every item in the list to be a hashtab_entry. Keys are compared by
        // address, not by content.
        auto *entry = static_cast<hashtab_entry *>(e->item);
        if (entry && entry->e_key == key) {
            if (out)
                *out = entry;
            found = index;
            break;
        }
    }
    ll_unlock(held);
    return found;
}

qlong linklist_findfirst(linklist *x, void **out, linklist_fun test, void *data) {
    if (out)
        *out = nullptr;
    if (!x || !test)
        return -1;
    ListLock held = ll_rdlock(x);
    qlong index = 0, found = -1;
    for (linklist_element *e = x->l_head; e; e = e->next, index++) {
        // Emptied elements are never passed to test, yet they still advance index.
        if (e->item && test(e->item, data)) {
            if (out)
                *out = e->item;
            found = index;
            break;
        }
    }
    ll_unlock(held);
    return found;
}

void linklist_findall(linklist *x, linklist **out, linklist_fun test, void *data) {
    if (!out)
        return;
    *out = nullptr;
    if (!x || !test)
        return;
    ListLock held = ll_rdlock(x);
    for (linklist_element *e = x->l_head; e; e = e->next) {
        if (!e->item || !test(e->item, data))
            continue;
        // Made at the first match, so no match leaves *out null. The new list shares its items
        // with x.
        if (!*out)
            *out = linklist_new_locktype(LINKLIST_LOCK_MUTEX);
        if (*out)
            linklist_append(*out, e->item);
    }
    ll_unlock(held);
}

// Fits as the test for linklist_findfirst or linklist_findall, with the wanted pointer as data.
qlong linklist_match(void *a, void *b) { return a == b; }

qlong linklist_issorted(linklist *x, linklist_cmp cmp) {
    if (!x || !cmp)
        return 1;
    ListLock held = ll_rdlock(x);
    qlong sorted = 1;
    for (linklist_element *e = x->l_head; e && e->next; e = e->next) {
        // cmp must return nonzero when its first item may stand before its second. With "less or
        // equal", 1, 3, 2 fails at the pair 3, 2; a strict "less" would also reject equal
        // neighbours.
        if (!cmp(e->item, e->next->item)) {
            sorted = 0;
            break;
        }
    }
    ll_unlock(held);
    return sorted;
}

} // extern "C"
