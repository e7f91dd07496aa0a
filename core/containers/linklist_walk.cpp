/*
** core/containers/linklist_walk.cpp — walking a linked list with the lock released
** around every call, so that calls may change the list. A walk's own
** element may go at once; any other element a call removes is emptied and
** marked, and the sweep at the end of the last walk unlinks it.
** A reading walk takes the lock once for a stretch of elements: it reads
** their items ahead, and between two calls it only checks that nothing
** took the write side since; when something did, it takes the lock again
** and goes on from where the list now says, as if it had held the lock
** the whole time.
*/
#include "core/containers/linklist_internal.h"

#include "qor/message.h"

#include <cstdarg>

using namespace qor;

namespace {

enum class Side { read, write };

// The list's visiting element is set by walks between calls, without the
// lock, so it is always read and written whole.
void set_visiting(linklist *x, linklist_element *e) {
    std::atomic_ref<linklist_element *>(x->l_visiting).store(e, std::memory_order_relaxed);
}
linklist_element *visiting(linklist *x) {
    return std::atomic_ref<linklist_element *>(x->l_visiting).load(std::memory_order_relaxed);
}

// Ends a walk begun with `outer` as the list's visiting element; the lock
// is held on entry and given back here.
void walk_finish(linklist *x, _linklist_walk &walk, linklist_element *outer, ListLock held) {
    ll_walk_setvisiting(&walk, nullptr);
    walk.ahead = 0;
    set_visiting(x, outer);
    ll_walk_end(x, &walk);
    // Counted down before the lock goes, so that an element marked by
    // another thread is either seen by this sweep or not marked at all.
    std::atomic_ref<int32_t>(x->l_iterating).fetch_sub(1, std::memory_order_acq_rel);
    ll_unlock(held);
    linklist_sweep(x);
}

// Calls visit(item, element, walk) for every non-empty element; visit
// answers true to stop. The lock is not held while visit runs.
template <class Visit> bool ll_walk_locked(linklist *x, Side side, Visit &&visit) {
    auto lock = [&] { return side == Side::read ? ll_rdlock(x) : ll_wrlock(x); };
    _linklist_walk walk;
    ListLock held = lock();
    linklist_element *outer = visiting(x);
    ll_walk_begin(x, &walk);
    bool stopped = false;
    for (linklist_element *e = x->l_head; e && !stopped; e = walk.next) {
        ll_walk_setvisiting(&walk, e);
        walk.next = e->next;
        if (!e->item)
            continue;
        set_visiting(x, e);
        void *item = e->item;
        ll_unlock(held);
        stopped = visit(item, e, walk);
        held = lock();
    }
    walk_finish(x, walk, outer, held);
    return stopped;
}

// Under the lock: reads the elements from walk.next on, with their items,
// and takes note of the edit count they are valid for.
void read_ahead(linklist *x, _linklist_walk &walk) {
    ll_walk_catch_up(&walk);
    if (walk.lost) {
        // A departure went unnoted: go on from the element if it is still
        // in the list, else end here rather than step where it may lead.
        linklist_element *e = x->l_head;
        while (e && e != walk.next)
            e = e->next;
        walk.next = e;
        walk.lost = 0;
    }
    int n = 0;
    linklist_element *e = walk.next;
    for (; e && n < LINKLIST_WALK_AHEAD; e = e->next, n++) {
        walk.elements[n] = e;
        walk.items[n] = e->item;
    }
    walk.count = n;
    walk.after = e;
    walk.edits = ll_edits(x);
    walk.ahead = 1;
}

// The reading walk: the same steps as the locked one, each of them taken
// from what was read ahead while the edit count stands.
template <class Visit> bool ll_walk_ahead(linklist *x, Visit &&visit) {
    _linklist_walk walk;
    ListLock held = ll_rdlock(x);
    linklist_element *outer = visiting(x);
    ll_walk_begin(x, &walk);
    walk.next = x->l_head;
    bool stopped = false;
    read_ahead(x, walk);
    while (walk.count > 0 && !stopped) {
        ll_unlock(held);
        bool locked = false;
        for (int i = 0; i < walk.count; i++) {
            if (ll_edits(x) != walk.edits) {
                held = ll_rdlock(x); // walk.next holds elements[i], or where it went
                locked = true;
                break;
            }
            linklist_element *e = walk.elements[i];
            ll_walk_setvisiting(&walk, e);
            walk.next = i + 1 < walk.count ? walk.elements[i + 1] : walk.after;
            void *item = walk.items[i];
            if (!item)
                continue;
            set_visiting(x, e);
            if (visit(item, e, walk)) {
                stopped = true;
                break;
            }
        }
        if (!locked)
            held = ll_rdlock(x);
        if (!stopped)
            read_ahead(x, walk);
    }
    walk_finish(x, walk, outer, held);
    return stopped;
}

template <class Visit> bool ll_walk(linklist *x, Side side, Visit &&visit) {
    if (side == Side::read)
        return ll_walk_ahead(x, visit);
    return ll_walk_locked(x, side, visit);
}

bool ll_holds_objects(linklist *x) { return !(x->l_flags & (LINKLIST_DATA | LINKLIST_RAWMEMORY)); }

} // namespace

extern "C" {

qerr linklist_funall(linklist *x, linklist_fun fn, void *data) {
    if (!x || !fn)
        return 0;
    ll_walk(x, Side::read, [&](void *item, linklist_element *, _linklist_walk &) {
        fn(item, data);
        return false;
    });
    return 0;
}

qlong linklist_funall_break(linklist *x, linklist_fun fn, void *data) {
    if (!x || !fn)
        return 0;
    return ll_walk(x, Side::read, [&](void *item, linklist_element *, _linklist_walk &) {
        return fn(item, data) != 0;
    });
}

qerr linklist_methodall_imp(linklist *x, symbol *selector, void *p1, void *p2, void *p3,
                            void *p4, void *p5, void *p6, void *p7, void *p8) {
    if (!x || !selector || !ll_holds_objects(x))
        return 0;
    ll_walk(x, Side::read, [&](void *item, linklist_element *, _linklist_walk &) {
        object_method(item, selector, p1, p2, p3, p4, p5, p6, p7, p8);
        return false;
    });
    return 0;
}

qerr linklist_methodall(linklist *x, symbol *selector, ...) {
    void *a[8];
    va_list ap;
    va_start(ap, selector);
    for (auto &arg : a)
        arg = va_arg(ap, void *);
    va_end(ap);
    return linklist_methodall_imp(x, selector, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
}

void *linklist_methodindex_imp(linklist *x, qlong index, symbol *selector, void *p1, void *p2,
                               void *p3, void *p4, void *p5, void *p6, void *p7) {
    if (!x || !selector || !ll_holds_objects(x))
        return nullptr;
    void *item = linklist_getindex(x, index);
    if (!item)
        return nullptr;
    return object_method(item, selector, p1, p2, p3, p4, p5, p6, p7);
}

void *linklist_methodindex(linklist *x, qlong index, symbol *selector, ...) {
    void *a[7];
    va_list ap;
    va_start(ap, selector);
    for (auto &arg : a)
        arg = va_arg(ap, void *);
    va_end(ap);
    return linklist_methodindex_imp(x, index, selector, a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
}

qlong linklist_funindex(linklist *x, qlong index, linklist_fun fn, void *data) {
    if (!x || !fn)
        return 0;
    void *item = linklist_getindex(x, index);
    return item ? fn(item, data) : 0;
}

void linklist_prune(linklist *x, linklist_fun test, void *data, qlong flags) {
    if (!x || !test)
        return;
    ll_walk(x, Side::write, [&](void *item, linklist_element *e, _linklist_walk &walk) {
        // The test may have removed the element itself; then it is gone already.
        if (test(item, data) && ll_walk_visiting(&walk) == e) {
            if (flags & LINKLIST_PRUNE_CHUCK)
                linklist_chuckptr(x, e);
            else
                linklist_deleteptr(x, e);
        }
        return false;
    });
}

} // extern "C"
