/*
** runtime/scheduler/scheduler_queue.cpp
** The main-queue pass: at most the queue throttle of the elements present
** when it starts, each run without the queue lock inside its own event
** context; the stop key's test; and the purge of a freed object's queued
** elements and deferred calls.
*/
#include "runtime/queues/qelem_record.h"
#include "runtime/scheduler/scheduler_seams.h"
#include "runtime/scheduler/scheduler_record.h"
#include "qor/object.h"
#include "qor/post.h"

extern "C" {
qlong g_qor_serialno = 0;
}

namespace {

qlong count_waiting(qlong limit) {
    qlong n = 0;
    for (qelem *q = qor::main_queue().head; q && n < limit; q = q->link)
        ++n;
    return n;
}

bool stop_key_down() {
    const qor::RuntimeSeams &seams = qor::runtime_seams();
    return seams.stop_key_down && seams.stop_key_down();
}

// Withdraws the object's elements up to the first that carries a deferred
// call, which is handed back to be freed without the lock.
object *purge_some(void *x) {
    qor::MainQueue &queue = qor::main_queue();
    qelem **slot = &queue.head;
    while (qelem *q = *slot) {
        if (q->purgeOwner != x) {
            slot = &q->link;
            continue;
        }
        *slot = q->link;
        if (queue.tail == &q->link)
            queue.tail = slot;
        q->link = nullptr;
        q->set = 0;
        if (q->carrier)
            return q->carrier;
    }
    return nullptr;
}

} // namespace

extern "C" {

void sched_dequeue(void) {
    if (qor::sched_queue_disabled()) {
        qor::request_queue_pass();
        return;
    }
    ++g_qor_serialno;
    if (!g_sched_suspended && !g_qor_disable_schedstop &&
        !qor::g_sched_ignorestopkey.load(std::memory_order_relaxed) && stop_key_down())
        sched_stop();
    qor::g_sched_inqueue.store(true, std::memory_order_relaxed);
    std::unique_lock<std::recursive_mutex> lock(qor::queue_lock());
    const qlong throttle = qor::g_sched_qthrottle.load(std::memory_order_relaxed);
    const qlong n = throttle > 0 ? count_waiting(throttle) : 0;
    qlong ran = 0;
    while (qor::main_queue().head) {
        if (ran >= n) {
            lock.unlock();
            qor::g_sched_inqueue.store(false, std::memory_order_relaxed);
            qor::request_queue_pass();
            return;
        }
        qelem *q = qor::main_queue_pop();
        // The function may free its element: nothing of it is read after.
        void *owner = q->owner;
        qelemfn fn = q->function;
        lock.unlock();
        void *context = qor::context_begin(qor::kContextMainQueue, owner);
        if (fn)
            fn(owner);
        qor::context_end(context);
        ++ran;
        lock.lock();
    }
    lock.unlock();
    qor::g_sched_inqueue.store(false, std::memory_order_relaxed);
}

qlong sched_idledequeue(void) {
    std::lock_guard<std::recursive_mutex> guard(qor::queue_lock());
    const qlong throttle = qor::g_sched_qthrottle.load(std::memory_order_relaxed);
    return count_waiting(throttle > 0 ? throttle : 0) < 10 ? 1 : 0;
}

qlong sched_isinqueue(void) {
    return qor::g_sched_inqueue.load(std::memory_order_relaxed) && systhread_ismainthread() ? 1 : 0;
}

void sched_purgeqelems(void *x) {
    if (!x)
        return;
    // Freeing a deferred call frees its element, which takes the lock: the
    // walk is left and started again after each such free.
    for (;;) {
        object *carrier = nullptr;
        {
            std::lock_guard<std::recursive_mutex> guard(qor::queue_lock());
            carrier = purge_some(x);
        }
        if (!carrier)
            break;
        freeobject(carrier);
    }
    qor::redraw_purge(x);
}

void sched_printqueue(void) {
    std::lock_guard<std::recursive_mutex> guard(qor::queue_lock());
    qlong position = 0;
    for (qelem *q = qor::main_queue().head; q; q = q->link)
        post("%ld: %lx", static_cast<long>(position++),
             static_cast<unsigned long>(reinterpret_cast<uintptr_t>(q)));
}

} // extern "C"
