/*
** core/containers/linklist_internal.h
** What the linked-list files share: the list's two lock sides, the walk
** records that keep every walk off freed elements, and element release.
*/
#pragma once

#include "qor/linklist.h"

#include <atomic>

// How many elements a walk reads ahead under one taking of the lock.
#define LINKLIST_WALK_AHEAD 32

// An element that left the list while a walk read ahead on another thread,
// and the element that followed it then.
struct _linklist_gone {
    struct _linklist_gone *later;
    linklist_element *gone, *then;
};

// One walk in progress, on the walking thread's stack.
struct _linklist_walk {
    struct _linklist_walk *up; // the walk begun before this one
    linklist_element *visiting; // atomic: read by writers on other threads
    linklist_element *next; // where the walk goes on; moved on when that element goes
    const void *thread;
    // Reading ahead: the elements and items read under the lock, valid as
    // long as the list's edit count has not moved. Meanwhile writers on
    // other threads leave `next` alone and note what left instead.
    int ahead; // set and cleared under the lock
    int lost;  // a departure could not be noted (no memory)
    int count;
    qlong edits;
    linklist_element *after; // the element after the last one read
    struct _linklist_gone *gone, **gone_tail;
    linklist_element *elements[LINKLIST_WALK_AHEAD];
    void *items[LINKLIST_WALK_AHEAD];
};

namespace qor {

// What was taken, so that it is given back the same way even when the
// list's readonly flag changes in between.
struct ListLock {
    void *lock;
    int side; // 0 nothing, 1 mutex, 2 read side, 3 write side
};

ListLock ll_rdlock(linklist *x);
ListLock ll_wrlock(linklist *x);
// The write side of a list no other thread can reach (its owner took it
// out of everyone else's way): the edit counted, no lock taken.
ListLock ll_wrlock_unshared(linklist *x);
void ll_unlock(ListLock held);

// Makes the lock of the list's kind; 0, or -1 when none could be made.
qerr ll_makelock(linklist *x);
void ll_freelock(linklist *x);

// The calling thread, as walk records name it.
const void *ll_thread_token();

inline qlong ll_iterating(linklist *x) {
    return std::atomic_ref<int32_t>(x->l_iterating).load(std::memory_order_acquire);
}
inline qlong ll_edits(const linklist *x) {
    return std::atomic_ref<qlong>(const_cast<qlong &>(x->l_edits)).load(std::memory_order_relaxed);
}
inline linklist_element *ll_walk_visiting(_linklist_walk *w) {
    return std::atomic_ref<linklist_element *>(w->visiting).load(std::memory_order_relaxed);
}
inline void ll_walk_setvisiting(_linklist_walk *w, linklist_element *e) {
    std::atomic_ref<linklist_element *>(w->visiting).store(e, std::memory_order_relaxed);
}
inline void ll_setcount(linklist *x, qlong n) {
    std::atomic_ref<qlong>(x->l_count).store(n, std::memory_order_relaxed);
}

// How an item leaving the list is let go.
enum class ItemFate { keep, object, raw };
ItemFate ll_fate(linklist *x, linklist_element *e);
void ll_let_go(void *item, ItemFate fate);

linklist_element *ll_newelement(void *item);
// The element holding the item: the position element first, then from the head.
linklist_element *ll_find(linklist *x, void *item);
linklist_element *ll_at(linklist *x, qlong index);

// Linking, under the write lock. A null reference means the tail (after
// the tail for link_before, before the head for link_after).
void ll_link_before(linklist *x, linklist_element *e, linklist_element *ref);
void ll_link_after(linklist *x, linklist_element *e, linklist_element *ref);
// Unlinks without freeing; walks about to step onto the element step past it.
void ll_unlink(linklist *x, linklist_element *e);
// For an owner that keeps the element of each of its items, so that
// placing an item never searches the list. Both take the write lock.
// A new element holding the item, linked after `ref` (null: at the head);
// null when there is no memory.
linklist_element *ll_insert_element(linklist *x, void *item, linklist_element *ref);
// A known element moved just after (`after`) or before `ref`; a null ref
// means the head (after) or the tail (before). The element stays the same,
// so the owner's record of it stays good.
void ll_move_element(linklist *x, linklist_element *e, linklist_element *ref, bool after);
// Before an unlinked element is freed: no walk may still count it as visited.
void ll_forget(linklist *x, linklist_element *e);

// True when the element may leave the list now: no walk is in progress, or
// it is the element the calling thread's innermost walk of this list
// visits and no other walk visits it.
bool ll_can_unlink(linklist *x, linklist_element *e);

// Lets an element go under the write lock: its item is taken out and
// handed back with its fate for the caller to let go after unlocking; the
// element is unlinked and freed, or, when a walk may still step onto it,
// emptied and marked for the sweep. True when it was unlinked.
bool ll_release(linklist *x, linklist_element *e, void **item, ItemFate *fate);

// Takes an item out without freeing it, looking at the head first and then
// from the tail back: for lists of distinct items whose items mostly leave
// first-in or last-in (a client's servers), so that neither order walks the
// list. 0, or -1 when the item is not there.
qerr ll_chuck_from_ends(linklist *x, void *item);

// Frees the marked and cleared elements once no walk is in progress.
void linklist_sweep(linklist *x);

// Walk bookkeeping.
void ll_walk_begin(linklist *x, _linklist_walk *w);
void ll_walk_end(linklist *x, _linklist_walk *w);
// Keeps a walk's `next` off an element leaving the list (under the write
// lock); `me` is the calling thread.
void ll_walk_passed(_linklist_walk *w, linklist_element *e, const void *me);
// Applies the departures noted for a walk that read ahead (under the lock,
// or on the walk's own thread inside one of its calls).
void ll_walk_catch_up(_linklist_walk *w);

} // namespace qor
