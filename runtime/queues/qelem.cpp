/*
** runtime/queues/qelem.cpp
** Main-queue elements: setting (once), putting in front, withdrawing and
** freeing them from any thread, with a pass requested whenever the queue
** stops being empty.
*/
#include "runtime/queues/qelem_record.h"
#include "runtime/scheduler/scheduler_seams.h"
#include "core/classes/class_record.h"
#include "core/objects/object_internal.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cassert>

namespace {

// Holds elements in one linked queue so that work asked for on any thread waits for a main-queue
// pass. An element joins at the tail or the head, carries a raised set flag while it is linked,
// and leaves when it is popped, withdrawn or freed. Head, tail, links and flags change together
// under one recursive lock. Adding to an empty queue asks for a pass, after the function's own
// guard is gone.
qorclass *qelem_class = nullptr;
std::once_flag qelem_once;

void qelem_dofree(qelem *q) {
    // Withdrawn before anything is released, so the queue never keeps a link to a freed element.
    qelem_unset(q);
    if (q->stats) {
        sysmem_freeptr(q->stats);
        q->stats = nullptr;
    }
}

void make_qelem_class() {
    qorclass *c =
        class_new("qelem", nullptr, qor::as_method(qelem_dofree), sizeof(qelem), nullptr, 0);
    if (!c)
        return;
    c->c_headerkind = 1;
    class_register(qor::obex_keys().nobox, c);
    qelem_class = c;
    // Outside modules find the purge-owner setter by name.
    gensym("qelem_setowner")->thing = reinterpret_cast<object *>(qelem_setowner);
}

// Unlinks a queued element from wherever it stands. Under the lock.
void unlink(qelem *q) {
    qor::MainQueue &queue = qor::main_queue();
    qelem **slot = &queue.head;
    while (*slot && *slot != q)
        slot = &(*slot)->link;
    assert(*slot == q);
    if (!*slot)
        return;
    *slot = q->link;
    // When the last element goes, the tail must move back to the link that led to it. With A and B
    // queued, removing B leaves the tail at A's link; removing a lone A leaves it at the head,
    // which is the empty state.
    if (queue.tail == &q->link)
        queue.tail = slot;
    q->link = nullptr;
}

void count_set(qelem *q) {
    qor::QelemStats *stats = q->stats;
    if (!stats)
        return;
    const double now = qor::timer_now();
    // The first set has no predecessor, so n sets add n - 1 gaps. Sets at 10, 25 and 45 ms give
    // sets 3 and totalBetween 35.
    if (stats->sets > 0)
        stats->totalBetween += now - stats->lastSet;
    ++stats->sets;
    stats->lastSet = now;
}

} // namespace

namespace qor {

MainQueue &main_queue() {
    static MainQueue queue;
    return queue;
}

std::recursive_mutex &queue_lock() {
    static std::recursive_mutex lock;
    return lock;
}

qelem *main_queue_pop() {
    MainQueue &queue = main_queue();
    qelem *q = queue.head;
    if (!q)
        return nullptr;
    queue.head = q->link;
    if (!queue.head)
        queue.tail = &queue.head;
    q->link = nullptr;
    // With the flag down, the next qelem_set queues the element again instead of counting as
    // redundant.
    q->set = 0;
    return q;
}

QelemStats *qelem_stats_attach(qelem *q) {
    std::lock_guard<std::recursive_mutex> guard(queue_lock());
    if (q && !q->stats)
        q->stats = static_cast<QelemStats *>(sysmem_newptrclear(sizeof(QelemStats)));
    return q ? q->stats : nullptr;
}

void qelem_setcarrier(qelem *q, object *carrier) {
    if (q)
        q->carrier = carrier;
}

} // namespace qor

extern "C" {

qelem *qelem_new(void *owner, qelemfn fn) {
    std::call_once(qelem_once, make_qelem_class);
    if (!qelem_class)
        return nullptr;
    auto *q = static_cast<qelem *>(object_alloc(qelem_class));
    if (!q)
        return nullptr;
    q->owner = owner;
    q->function = fn;
    return q;
}

void qelem_set(qelem *q) {
    if (!q)
        return;
    bool was_empty = false;
    {
        std::lock_guard<std::recursive_mutex> guard(qor::queue_lock());
        qor::MainQueue &queue = qor::main_queue();
        if (q->set) {
            if (q->stats)
                ++q->stats->redundant;
            return;
        }
        // Only the change from empty to non-empty asks for a pass; later elements rely on the one
        // already requested.
        was_empty = !queue.head;
        count_set(q);
        q->set = 1;
        q->link = nullptr;
        *queue.tail = q;
        queue.tail = &q->link;
    }
    if (was_empty)
        qor::request_queue_pass();
}

void qelem_front(qelem *q) {
    if (!q)
        return;
    bool was_empty = false;
    {
        std::lock_guard<std::recursive_mutex> guard(qor::queue_lock());
        qor::MainQueue &queue = qor::main_queue();
        // Read before the unlink: if q is the only element queued, the queue is briefly empty, but
        // the pass requested for it still stands.
        was_empty = !queue.head;
        if (q->set)
            unlink(q);
        q->set = 1;
        q->link = queue.head;
        queue.head = q;
        if (!q->link)
            queue.tail = &q->link;
    }
    if (was_empty)
        qor::request_queue_pass();
}

void qelem_unset(qelem *q) {
    if (!q)
        return;
    std::lock_guard<std::recursive_mutex> guard(qor::queue_lock());
    if (!q->set)
        return;
    unlink(q);
    q->set = 0;
}

void qelem_setowner(qelem *q, object *x) {
    if (!q)
        return;
    q->purgeOwner = x;
    // The flag on x records that queued elements may have to be withdrawn when x is freed.
    if (qor::object_isvalid(x))
        object_obex_needsqueuepurge_set(x, 1);
}

void qelem_free(qelem *q) {
    if (q)
        freeobject(q);
}

void qelem_idleset(qelem *q) { qelem_set(q); }

void qelem_idlefront(qelem *q) { qelem_front(q); }

void qelem_idleunset(qelem *q) { qelem_unset(q); }

void qelem_idlefree(qelem *q) { qelem_free(q); }

// The lock is recursive, so its holder may still call qelem_set and the rest; each enter needs its
// own exit on the same thread.
void qelem_critical_enter(void) { qor::queue_lock().lock(); }

void qelem_critical_exit(void) { qor::queue_lock().unlock(); }

} // extern "C"
