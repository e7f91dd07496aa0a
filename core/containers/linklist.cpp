/*
** core/containers/linklist.cpp — making, clearing and freeing linked lists.
*/
#include "core/containers/container_classes.h"
#include "core/containers/linklist_internal.h"

#include "qor/object.h"
#include "qor/sysmem.h"

namespace qor {

// Items leaving a cleared list are let go after the lock is released (a
// freed item may well come back to the list from its destructor), carried
// out in element records: the element itself when it leaves the list, a
// new one when a walk keeps the element.
// In list order, head to tail.
struct Doomed {
    linklist_element *head = nullptr, *tail = nullptr;
};

static void ll_carry(Doomed &doomed, linklist_element *carrier, void *item, ItemFate fate) {
    carrier->item = item;
    carrier->marked = static_cast<qlong>(fate);
    carrier->next = nullptr;
    if (doomed.tail)
        doomed.tail->next = carrier;
    else
        doomed.head = carrier;
    doomed.tail = carrier;
}

static void ll_let_go_all(linklist_element *doomed) {
    while (doomed) {
        linklist_element *next = doomed->next;
        ll_let_go(doomed->item, static_cast<ItemFate>(doomed->marked));
        sysmem_freeptr(doomed);
        doomed = next;
    }
}

} // namespace qor

using namespace qor;

extern "C" {

linklist *linklist_new_locktype(qlong locktype) {
    auto *x = static_cast<linklist *>(object_alloc(linklist_class()));
    if (!x)
        return nullptr;
    x->l_count = 0;
    x->l_head = x->l_tail = nullptr;
    x->l_readonly = 0;
    x->l_lock = nullptr;
    x->l_position = nullptr;
    x->l_flags = 0;
    x->l_visiting = nullptr;
    x->l_iterating = 0;
    x->l_sweep = 0;
    x->l_locktype = static_cast<intptr_t>(locktype);
    x->l_walks = nullptr;
    x->l_orphans = nullptr;
    x->l_edits = 0;
    if (ll_makelock(x) != 0) {
        object_free(x);
        return nullptr;
    }
    return x;
}

linklist *linklist_new(void) { return linklist_new_locktype(LINKLIST_LOCK_MUTEX); }

linklist *linklist_new_readonly(qlong readonly) {
    if (!readonly)
        return linklist_new_locktype(LINKLIST_LOCK_MUTEX);
    // A list for one thread: the mutex is made only if readonly is cleared.
    linklist *x = linklist_new_locktype(LINKLIST_LOCK_NONE);
    if (x) {
        x->l_locktype = LINKLIST_LOCK_MUTEX;
        x->l_readonly = readonly;
    }
    return x;
}

void linklist_clear(linklist *x) {
    if (!x)
        return;
    Doomed doomed;
    ListLock held = ll_wrlock(x);
    bool walking = ll_iterating(x) != 0;
    linklist_element *next;
    for (linklist_element *e = x->l_head; e; e = next) {
        next = e->next;
        void *item = e->item;
        ItemFate fate = item ? ll_fate(x, e) : ItemFate::keep;
        e->item = nullptr;
        if (!walking || ll_can_unlink(x, e)) {
            ll_unlink(x, e);
            ll_forget(x, e);
            if (fate != ItemFate::keep)
                ll_carry(doomed, e, item, fate);
            else
                sysmem_freeptr(e);
            continue;
        }
        // A walk may still step onto it: emptied and marked now, kept
        // (chained to its fellows by ll_unlink) until the sweep.
        e->marked = 1;
        if (fate == ItemFate::keep)
            continue;
        if (linklist_element *carrier = ll_newelement(nullptr))
            ll_carry(doomed, carrier, item, fate);
        else
            ll_let_go(item, fate);
    }
    // What is left are the marked elements, which walks may still reach:
    // they leave the list for the orphan chain and the sweep frees them.
    if (x->l_head) {
        x->l_tail->next = x->l_orphans;
        x->l_orphans = x->l_head;
        std::atomic_ref<qlong>(x->l_sweep).store(1, std::memory_order_relaxed);
    }
    x->l_head = x->l_tail = x->l_position = nullptr;
    std::atomic_ref<linklist_element *>(x->l_visiting).store(nullptr, std::memory_order_relaxed);
    ll_setcount(x, 0);
    ll_unlock(held);
    ll_let_go_all(doomed.head);
}

void linklist_free(linklist *x) {
    if (!x)
        return;
    linklist_clear(x);
    // The list goes away: no walk can come back to what the clear marked.
    linklist_element *next;
    for (linklist_element *e = x->l_orphans; e; e = next) {
        next = e->next;
        sysmem_freeptr(e);
    }
    x->l_orphans = nullptr;
    ll_freelock(x);
}

void linklist_chuck(linklist *x) {
    if (!x)
        return;
    ListLock held = ll_wrlock(x);
    linklist_element *next;
    for (linklist_element *e = x->l_head; e; e = next) {
        next = e->next;
        sysmem_freeptr(e);
    }
    for (linklist_element *e = x->l_orphans; e; e = next) {
        next = e->next;
        sysmem_freeptr(e);
    }
    x->l_head = x->l_tail = x->l_position = x->l_visiting = x->l_orphans = nullptr;
    ll_setcount(x, 0);
    ll_unlock(held);
    object_free(x);
}

} // extern "C"
