/*
** runtime/timing/spawn.cpp
** Spawned tasks: a main-queue element that runs an owner's function and
** queues itself again by the delay the function returns, through a clock
** for delays of 1 ms or more. A task of a valid owner is withdrawn and
** freed when that owner is freed, like the owner's own clocks and queue
** elements, so it never runs on (or tests) freed memory.
*/
#include "qor/spawn.h"

#include "runtime/clocks/clock_record.h"
#include "runtime/queues/qelem_record.h"
#include "core/classes/class_record.h"
#include "core/objects/object_internal.h"
#include "qor/clock.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/qelem.h"
#include "qor/scheduler.h"
#include "qor/sysmem.h"

#include <cstring>
#include <mutex>

namespace {

struct spawntask {
    messlist *s_messlist; /* short header */
    int64_t s_magic;
    void *owner;
    symbol *selector;
    spawnfn function;
    spawnfreefn freefunction;
    qlong argc;
    atom *argv; /* owned copy */
    qelem *element;
    bool front;
    bool killed;
    qlong result;      /* the function's last answer */
    qorclock *clock;   /* runs the task again after a positive delay */
    bool ownerTracked; /* the owner's free withdraws and frees the task */
    bool ownerUsable;  /* null or a valid object when the task was made */
};

// While the function runs the task waits nowhere, so the owner's purge
// could not find it: its clock stands in the scheduler this far ahead,
// and a purge that takes it away says the owner was freed meanwhile.
constexpr double kWatchDelay = 1e9;

qorclass *task_class = nullptr;
std::once_flag class_once;

void spawn_free(spawntask *t) {
    clock_free(t->clock);
    t->clock = nullptr;
    qelem_free(t->element);
    t->element = nullptr;
    if (t->freefunction)
        t->freefunction(t, t->selector, t->argc, t->argv);
    if (t->argv)
        sysmem_freeptr(t->argv);
    t->argv = nullptr;
}

void make_class() {
    qorclass *c =
        class_new("spawn", nullptr, qor::as_method(spawn_free), sizeof(spawntask), nullptr, 0);
    if (!c)
        return;
    c->c_headerkind = 1;
    class_register(qor::obex_keys().nobox, c);
    task_class = c;
}

void queue(spawntask *t) {
    if (t->front)
        qelem_front(t->element);
    else
        qelem_set(t->element);
}

void clock_fired(void *p) { queue(static_cast<spawntask *>(p)); }

// Calls the function; false when the owner was freed during the call.
bool run(spawntask *t) {
    if (!t->ownerTracked) {
        t->result = t->function(t->owner, t->selector, t->argc, t->argv);
        return true;
    }
    t->clock->freeWithPurge = false;
    clock_fdelay(t->clock, kWatchDelay);
    t->result = t->function(t->owner, t->selector, t->argc, t->argv);
    const bool kept = t->clock->clockSet.load(std::memory_order_acquire) != nullptr;
    clock_unset(t->clock);
    t->clock->freeWithPurge = true;
    return kept;
}

void spawn_exec(void *p) {
    auto *t = static_cast<spawntask *>(p);
    if (t->killed || !t->function || !t->ownerUsable || !run(t) || t->killed || t->result < 0) {
        freeobject(t);
        return;
    }
    if (t->result > 0)
        clock_fdelay(t->clock, static_cast<double>(t->result));
    else
        queue(t);
}

} // namespace

extern "C" {

void *spawn_new(void *owner, spawnfn fn, spawnfreefn freefn, symbol *selector, qlong argc,
                atom *argv, qlong front) {
    std::call_once(class_once, make_class);
    if (!task_class)
        return nullptr;
    auto *t = static_cast<spawntask *>(object_alloc(task_class));
    if (!t)
        return nullptr;
    t->owner = owner;
    t->selector = selector;
    t->function = fn;
    t->front = front != 0;
    if (argc > 0 && argv) {
        t->argv = static_cast<atom *>(sysmem_newptr(argc * qlong{sizeof(atom)}));
        if (!t->argv) {
            freeobject(t);
            return nullptr;
        }
        std::memcpy(t->argv, argv, static_cast<size_t>(argc) * sizeof(atom));
        t->argc = argc;
    }
    t->element = qelem_new(t, spawn_exec);
    t->clock = qor::clock_make(t, clock_fired, scheduler_getglobal());
    if (!t->element || !t->clock) {
        freeobject(t);
        return nullptr;
    }
    // Only now: a task that never came to be calls no free function.
    t->freefunction = freefn;
    t->ownerUsable = !owner || qor::object_isvalid(owner);
    if (owner && t->ownerUsable && object_obex_needsschedpurge_set(owner, 1) == QERR_NONE &&
        object_obex_needsqueuepurge_set(owner, 1) == QERR_NONE) {
        t->ownerTracked = true;
        t->clock->purgeOwner = static_cast<object *>(owner);
        t->clock->freeWithPurge = true;
        t->element->purgeOwner = static_cast<object *>(owner);
        qor::qelem_setcarrier(t->element, reinterpret_cast<object *>(t));
    }
    queue(t);
    return t;
}

void spawn_kill(void *task) {
    if (task)
        static_cast<spawntask *>(task)->killed = true;
}

} // extern "C"
