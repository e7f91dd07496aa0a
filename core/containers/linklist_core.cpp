/*
** core/containers/linklist_core.cpp — the linked list's invariant machinery: elements,
** linking and unlinking, letting items go by the ownership flags, and the
** walk records and sweep that keep a walk from ever stepping onto an
** element that was freed under it.
*/
#include "core/containers/linklist_internal.h"

#include "qor/object.h"
#include "qor/sysmem.h"

#include <cassert>
#include <thread>

namespace qor {

namespace {

// Walks push and pop their records under the read side of a read-write
// list, where several may do so at once; these short spin locks order
// that. Everything else touching the records holds the write side.
std::atomic_flag g_walkstripes[64];

class StripeGuard {
public:
    explicit StripeGuard(const linklist *x)
        : flag(g_walkstripes[(reinterpret_cast<uintptr_t>(x) >> 4) % 64]) {
        while (flag.test_and_set(std::memory_order_acquire))
            std::this_thread::yield();
    }
    ~StripeGuard() { flag.clear(std::memory_order_release); }
    StripeGuard(const StripeGuard &) = delete;
    StripeGuard &operator=(const StripeGuard &) = delete;

private:
    std::atomic_flag &flag;
};

void setvisiting(linklist *x, linklist_element *e) {
    std::atomic_ref<linklist_element *>(x->l_visiting).store(e, std::memory_order_relaxed);
}

} // namespace

const void *ll_thread_token() {
    static thread_local char token;
    return &token;
}

ItemFate ll_fate(linklist *x, linklist_element *e) {
    if ((x->l_flags | e->flags) & (LINKLIST_REFERENCE | LINKLIST_DATA))
        return ItemFate::keep;
    return (x->l_flags & LINKLIST_RAWMEMORY) ? ItemFate::raw : ItemFate::object;
}

void ll_let_go(void *item, ItemFate fate) {
    if (!item)
        return;
    if (fate == ItemFate::raw)
        sysmem_freeptr(item);
    else if (fate == ItemFate::object)
        freeobject(item);
}

linklist_element *ll_newelement(void *item) {
    auto *e = static_cast<linklist_element *>(sysmem_newptr(sizeof(linklist_element)));
    if (!e)
        return nullptr;
    e->item = item;
    e->next = e->prev = nullptr;
    e->flags = 0;
    e->marked = 0;
    return e;
}

linklist_element *ll_find(linklist *x, void *item) {
    if (!item)
        return nullptr;
    if (x->l_position && x->l_position->item == item)
        return x->l_position;
    for (linklist_element *e = x->l_head; e; e = e->next)
        if (e->item == item)
            return e;
    return nullptr;
}

linklist_element *ll_at(linklist *x, qlong index) {
    if (index < 0)
        return nullptr;
    linklist_element *e = x->l_head;
    for (; e && index > 0; index--)
        e = e->next;
    return e;
}

void ll_link_before(linklist *x, linklist_element *e, linklist_element *ref) {
    if (!ref) { // at the tail
        e->prev = x->l_tail;
        e->next = nullptr;
        if (x->l_tail)
            x->l_tail->next = e;
        else
            x->l_head = e;
        x->l_tail = e;
    } else {
        e->next = ref;
        e->prev = ref->prev;
        if (ref->prev)
            ref->prev->next = e;
        else
            x->l_head = e;
        ref->prev = e;
    }
    ll_setcount(x, x->l_count + 1);
}

void ll_link_after(linklist *x, linklist_element *e, linklist_element *ref) {
    if (!ref) { // at the head
        ll_link_before(x, e, x->l_head);
        return;
    }
    e->prev = ref;
    e->next = ref->next;
    if (ref->next)
        ref->next->prev = e;
    else
        x->l_tail = e;
    ref->next = e;
    ll_setcount(x, x->l_count + 1);
}

void ll_unlink(linklist *x, linklist_element *e) {
    assert(x->l_count > 0);
    if (e->prev)
        e->prev->next = e->next;
    else
        x->l_head = e->next;
    if (e->next)
        e->next->prev = e->prev;
    else
        x->l_tail = e->prev;
    if (x->l_position == e)
        x->l_position = nullptr;
    const void *me = ll_thread_token();
    for (_linklist_walk *w = x->l_walks; w; w = w->up)
        ll_walk_passed(w, e, me);
    ll_setcount(x, x->l_count - 1);
}

// A walk reading ahead on another thread is between two calls, or in one,
// and moves its own `next` without the lock: the departure is noted for it
// to apply when it next takes the lock. A walk on this thread is inside a
// call and its `next` stands still: notes first, then this departure.
void ll_walk_passed(_linklist_walk *w, linklist_element *e, const void *me) {
    if (w->ahead && w->thread != me) {
        auto *note = static_cast<_linklist_gone *>(sysmem_newptr(sizeof(_linklist_gone)));
        if (!note) {
            w->lost = 1;
            return;
        }
        note->later = nullptr;
        note->gone = e;
        note->then = e->next;
        *w->gone_tail = note;
        w->gone_tail = &note->later;
        return;
    }
    if (w->ahead)
        ll_walk_catch_up(w);
    if (w->next == e)
        w->next = e->next;
}

void ll_walk_catch_up(_linklist_walk *w) {
    _linklist_gone *note = w->gone;
    while (note) {
        if (w->next == note->gone)
            w->next = note->then;
        _linklist_gone *later = note->later;
        sysmem_freeptr(note);
        note = later;
    }
    w->gone = nullptr;
    w->gone_tail = &w->gone;
}

bool ll_can_unlink(linklist *x, linklist_element *e) {
    if (ll_iterating(x) == 0)
        return true;
    const void *me = ll_thread_token();
    _linklist_walk *mine = x->l_walks;
    while (mine && mine->thread != me)
        mine = mine->up;
    if (!mine || ll_walk_visiting(mine) != e)
        return false;
    for (_linklist_walk *w = x->l_walks; w; w = w->up)
        if (w != mine && ll_walk_visiting(w) == e)
            return false;
    return true;
}

void ll_forget(linklist *x, linklist_element *e) {
    for (_linklist_walk *w = x->l_walks; w; w = w->up)
        if (ll_walk_visiting(w) == e)
            ll_walk_setvisiting(w, nullptr);
    if (std::atomic_ref<linklist_element *>(x->l_visiting).load(std::memory_order_relaxed) == e)
        setvisiting(x, nullptr);
}

static void ll_freeelement(linklist *x, linklist_element *e) {
    ll_forget(x, e);
    sysmem_freeptr(e);
}

bool ll_release(linklist *x, linklist_element *e, void **item, ItemFate *fate) {
    if (x->l_position == e)
        x->l_position = nullptr;
    *item = e->item;
    *fate = ll_fate(x, e);
    e->item = nullptr;
    if (ll_can_unlink(x, e)) {
        ll_unlink(x, e);
        ll_freeelement(x, e);
        return true;
    }
    e->marked = 1;
    std::atomic_ref<qlong>(x->l_sweep).store(1, std::memory_order_relaxed);
    return false;
}

void linklist_sweep(linklist *x) {
    if (!std::atomic_ref<qlong>(x->l_sweep).load(std::memory_order_relaxed))
        return;
    ListLock held = ll_wrlock(x);
    if (x->l_sweep && ll_iterating(x) == 0) {
        std::atomic_ref<qlong>(x->l_sweep).store(0, std::memory_order_relaxed);
        linklist_element *next;
        for (linklist_element *e = x->l_head; e; e = next) {
            next = e->next;
            if (e->marked) {
                ll_unlink(x, e);
                ll_freeelement(x, e);
            }
        }
        for (linklist_element *e = x->l_orphans; e; e = next) {
            next = e->next;
            sysmem_freeptr(e);
        }
        x->l_orphans = nullptr;
    }
    ll_unlock(held);
}

void ll_walk_begin(linklist *x, _linklist_walk *w) {
    w->thread = ll_thread_token();
    w->visiting = w->next = nullptr;
    w->ahead = w->lost = w->count = 0;
    w->edits = 0;
    w->after = nullptr;
    w->gone = nullptr;
    w->gone_tail = &w->gone;
    {
        StripeGuard guard(x);
        w->up = x->l_walks;
        x->l_walks = w;
    }
    std::atomic_ref<int32_t>(x->l_iterating).fetch_add(1, std::memory_order_acq_rel);
}

void ll_walk_end(linklist *x, _linklist_walk *w) {
    StripeGuard guard(x);
    _linklist_walk **link = &x->l_walks;
    while (*link && *link != w)
        link = &(*link)->up;
    assert(*link == w);
    if (*link)
        *link = w->up;
    w->next = nullptr;
    ll_walk_catch_up(w); // lets the notes go
}

} // namespace qor
