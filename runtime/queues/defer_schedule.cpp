/*
** runtime/queues/defer_schedule.cpp
** Scheduled calls (a deferred call fired once by a clock on the owner's
** scheduler, optionally handed on to the main thread) and scheduled
** queues (pointers from one producer thread, delivered from a clock).
*/
#include "runtime/clocks/clock_record.h"
#include "runtime/queues/defer_internal.h"
#include "runtime/queues/lockfreequeue_record.h"
#include "runtime/scheduler/scheduler_record.h"
#include "core/classes/class_record.h"
#include "core/objects/object_internal.h"
#include "qor/defer.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/sysmem.h"

#include <cstring>
#include <mutex>

namespace {

// Items one firing of a scheduled queue delivers at most.
constexpr int kQueueBatch = 32;

struct schedcall {
    messlist *s_messlist; /* short header */
    int64_t s_magic;
    void *owner;
    symbol *selector;
    deferfn function;
    int16_t argc;
    atom *argv; /* owned copy */
    qorclock *clock;
    bool viaDefer;     /* hand the call to defer when the clock fires */
    bool ownerTracked; /* the owner's free purges the clock and this call */
};

struct schedqueue {
    messlist *q_messlist; /* short header */
    int64_t q_magic;
    void *owner;
    lockfreequeue *queue;
    qorclock *clock;
    schedqueuefn function;
};

qorclass *call_class = nullptr;
qorclass *queue_class = nullptr;
std::once_flag classes_once;

qorclass *make_short_class(const char *name, method freefn, qlong size) {
    qorclass *c = class_new(name, nullptr, freefn, size, nullptr, 0);
    if (!c)
        return nullptr;
    c->c_headerkind = 1;
    class_register(qor::obex_keys().nobox, c);
    return c;
}

void make_classes() {
    call_class = make_short_class("schedule", qor::as_method(schedule_free), sizeof(schedcall));
    queue_class = make_short_class("schedule_queue", nullptr, sizeof(schedqueue));
}

bool owner_may_run(const schedcall *call) {
    return !call->owner || call->ownerTracked || qor::object_isvalid(call->owner);
}

// Makes the call and its clock on the owner's scheduler; the owner's free
// purges the clock and frees the call with it.
schedcall *schedule_setup(void *owner, deferfn fn, symbol *selector, short argc, atom *argv,
                          bool via_defer) {
    std::call_once(classes_once, make_classes);
    if (!call_class)
        return nullptr;
    auto *call = static_cast<schedcall *>(object_alloc(call_class));
    if (!call)
        return nullptr;
    call->owner = owner;
    call->selector = selector;
    call->function = fn;
    call->viaDefer = via_defer;
    if (argc > 0 && argv) {
        call->argv = static_cast<atom *>(sysmem_newptr(argc * qlong{sizeof(atom)}));
        if (!call->argv) {
            freeobject(call);
            return nullptr;
        }
        std::memcpy(call->argv, argv, static_cast<size_t>(argc) * sizeof(atom));
        call->argc = argc;
    }
    call->clock = qor::clock_make(call, schedule_exec, scheduler_fromobject(owner));
    if (!call->clock) {
        freeobject(call);
        return nullptr;
    }
    call->clock->freeWithPurge = true;
    if (qor::object_isvalid(owner) && object_obex_needsschedpurge_set(owner, 1) == QERR_NONE) {
        call->ownerTracked = true;
        call->clock->purgeOwner = static_cast<object *>(owner);
    }
    return call;
}

void schedule_after(void *owner, deferfn fn, symbol *selector, short argc, atom *argv, double delay,
                    bool via_defer) {
    if (schedcall *call = schedule_setup(owner, fn, selector, argc, argv, via_defer))
        clock_fdelay(call->clock, delay);
}

// The delay from the calling thread's scheduler time to an absolute time.
double delay_until(double time) {
    double delay = time - clock_returntime();
    return delay > 0 ? delay : 0;
}

} // namespace

namespace qor {

void schedule_purgefree(void *call) { freeobject(call); }

} // namespace qor

extern "C" {

void schedule_free(void *p) {
    auto *call = static_cast<schedcall *>(p);
    if (call->argv) {
        sysmem_freeptr(call->argv);
        call->argv = nullptr;
    }
    clock_free(call->clock);
    call->clock = nullptr;
}

void schedule_exec(void *p) {
    auto *call = static_cast<schedcall *>(p);
    if (call->function && owner_may_run(call)) {
        if (call->viaDefer)
            defer(call->owner, call->function, call->selector, call->argc, call->argv);
        else
            call->function(call->owner, call->selector, call->argc, call->argv);
    }
    freeobject(call);
}

void schedule_queue_exec(void *p) {
    auto *q = static_cast<schedqueue *>(p);
    void *item = nullptr;
    int delivered = 0;
    while (delivered < kQueueBatch && lockfreequeue_pop(q->queue, &item) == LOCKFREEQUEUE_OK) {
        if (q->function)
            q->function(q->owner, item);
        ++delivered;
    }
    // Items past one firing's share would wait for the next push: the
    // clock comes round again for them instead.
    if (delivered == kQueueBatch &&
        q->queue->write.load(std::memory_order_acquire) != q->queue->read.load())
        clock_fdelay(q->clock, 0);
}

void schedule(void *owner, deferfn fn, qlong time, symbol *selector, short argc, atom *argv) {
    schedule_after(owner, fn, selector, argc, argv, delay_until(static_cast<double>(time)), false);
}

void schedulef(void *owner, deferfn fn, symbol *selector, short argc, atom *argv, double time) {
    schedule_after(owner, fn, selector, argc, argv, delay_until(time), false);
}

void schedule_delay(void *owner, deferfn fn, qlong delay, symbol *selector, short argc,
                    atom *argv) {
    schedule_after(owner, fn, selector, argc, argv, static_cast<double>(delay < 0 ? 0 : delay),
                   false);
}

void schedule_fdelay(void *owner, deferfn fn, symbol *selector, short argc, atom *argv,
                     double delay) {
    schedule_after(owner, fn, selector, argc, argv, delay, false);
}

void schedule_defer(void *owner, deferfn fn, qlong delay, symbol *selector, short argc,
                    atom *argv) {
    schedule_after(owner, fn, selector, argc, argv, static_cast<double>(delay < 0 ? 0 : delay),
                   true);
}

void schedule_fdefer(void *owner, deferfn fn, symbol *selector, short argc, atom *argv,
                     double delay) {
    schedule_after(owner, fn, selector, argc, argv, delay, true);
}

void *schedule_queue_new(void *owner, schedqueuefn fn) {
    std::call_once(classes_once, make_classes);
    if (!queue_class)
        return nullptr;
    auto *q = static_cast<schedqueue *>(object_alloc(queue_class));
    if (!q)
        return nullptr;
    q->owner = owner;
    q->function = fn;
    q->queue = lockfreequeue_new(kQueueBatch, sizeof(void *));
    q->clock = qor::clock_make(q, schedule_queue_exec, scheduler_fromobject(owner));
    if (!q->queue || !q->clock) {
        schedule_queue_free(q);
        return nullptr;
    }
    // The owner's free takes the clock off its list; the queue stays with
    // whoever frees it.
    if (qor::object_isvalid(owner))
        clock_setowner(q->clock, static_cast<object *>(owner));
    return q;
}

qerr schedule_queue(void *queue, void *item) {
    auto *q = static_cast<schedqueue *>(queue);
    if (!q || lockfreequeue_push(q->queue, &item) != LOCKFREEQUEUE_OK)
        return QERR_GENERIC;
    clock_fdelay(q->clock, 0);
    return QERR_NONE;
}

void schedule_queue_free(void *queue) {
    auto *q = static_cast<schedqueue *>(queue);
    if (!q)
        return;
    clock_free(q->clock);
    q->clock = nullptr;
    if (q->queue) {
        // Nothing queued is left behind: each item still gets delivered.
        void *item = nullptr;
        while (lockfreequeue_pop(q->queue, &item) == LOCKFREEQUEUE_OK)
            if (q->function)
                q->function(q->owner, item);
        lockfreequeue_free(q->queue);
        q->queue = nullptr;
    }
    freeobject(q);
}

} // extern "C"
