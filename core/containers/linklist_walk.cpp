/*
** core/containers/linklist_walk.cpp — walking a linked list with the lock released
** around every call, so that calls may change the list. A walk's own
** element may go at once; any other element a call removes is emptied and
** marked, and the sweep at the end of the last walk unlinks it.
*/
#include "core/containers/linklist_internal.h"

#include "qor/message.h"

#include <cstdarg>

using namespace qor;

namespace {

enum class Side { read, write };

// Calls visit(item, element, walk) for every non-empty element; visit
// answers true to stop. The lock is not held while visit runs.
template <class Visit> bool ll_walk(linklist *x, Side side, Visit &&visit) {
    auto lock = [&] { return side == Side::read ? ll_rdlock(x) : ll_wrlock(x); };
    _linklist_walk walk;
    ListLock held = lock();
    linklist_element *outer = x->l_visiting;
    ll_walk_begin(x, &walk);
    bool stopped = false;
    for (linklist_element *e = x->l_head; e && !stopped; e = walk.next) {
        walk.visiting = e;
        walk.next = e->next;
        if (!e->item)
            continue;
        std::atomic_ref<linklist_element *>(x->l_visiting).store(e, std::memory_order_relaxed);
        void *item = e->item;
        ll_unlock(held);
        stopped = visit(item, e, walk);
        held = lock();
    }
    walk.visiting = nullptr;
    std::atomic_ref<linklist_element *>(x->l_visiting).store(outer, std::memory_order_relaxed);
    ll_walk_end(x, &walk);
    // Counted down before the lock goes, so that an element marked by
    // another thread is either seen by this sweep or not marked at all.
    std::atomic_ref<int32_t>(x->l_iterating).fetch_sub(1, std::memory_order_acq_rel);
    ll_unlock(held);
    linklist_sweep(x);
    return stopped;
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

qerr linklist_methodall(linklist *x, symbol *selector, ...) {
    if (!x || !selector || !ll_holds_objects(x))
        return 0;
    void *a[8];
    va_list ap;
    va_start(ap, selector);
    for (auto &arg : a)
        arg = va_arg(ap, void *);
    va_end(ap);
    ll_walk(x, Side::read, [&](void *item, linklist_element *, _linklist_walk &) {
        object_method(item, selector, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
        return false;
    });
    return 0;
}

void *linklist_methodindex(linklist *x, qlong index, symbol *selector, ...) {
    if (!x || !selector || !ll_holds_objects(x))
        return nullptr;
    void *item = linklist_getindex(x, index);
    if (!item)
        return nullptr;
    void *a[7];
    va_list ap;
    va_start(ap, selector);
    for (auto &arg : a)
        arg = va_arg(ap, void *);
    va_end(ap);
    return object_method(item, selector, a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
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
        if (test(item, data) && walk.visiting == e) {
            if (flags & LINKLIST_PRUNE_CHUCK)
                linklist_chuckptr(x, e);
            else
                linklist_deleteptr(x, e);
        }
        return false;
    });
}

} // extern "C"
