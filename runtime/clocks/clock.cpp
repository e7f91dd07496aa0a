/*
** runtime/clocks/clock.cpp
** Clocks: making and freeing them, setting and unsetting them on their
** scheduler's list, and firing them where the scheduler runs or on the
** main thread.
*/
#include "runtime/clocks/clock_record.h"
#include "runtime/scheduler/scheduler_seams.h"
#include "runtime/scheduler/scheduler_record.h"
#include "core/classes/class_record.h"
#include "core/objects/object_internal.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"

#include <cmath>
#include <mutex>
#include <new>

namespace {

// Setting a clock works out its due time, links it on its scheduler's list under that list's mutex
// and records the list in clockSet, which later tells unsetting which mutex to take. Firing calls
// the callback with the owner at once or, for a main-thread clock, sets a qelem that makes the
// call later. Freeing a clock unsets it first, so its list keeps no pointer to it.
qorclass *clock_class = nullptr;
std::once_flag clock_once;

void clock_dofree(qorclock *c) {
    // Must come before the qelem is freed, since unsetting also withdraws the qelem.
    clock_unset(c);
    if (c->mainThreadQelem) {
        qelem_free(c->mainThreadQelem);
        c->mainThreadQelem = nullptr;
    }
}

void make_clock_class() {
    qorclass *c =
        class_new("clock", nullptr, qor::as_method(clock_dofree), sizeof(qorclock), nullptr, 0);
    if (!c)
        return;
    c->c_headerkind = 1;
    class_register(qor::obex_keys().nobox, c);
    clock_class = c;
    // Outside modules find the purge-owner setter by name.
    gensym("clock_setowner")->thing = reinterpret_cast<object *>(clock_setowner);
}

// Re-setting a set clock on the list it is on happens under that list's
// mutex; a clock still on another list (its scheduler's chaining changed)
// is taken off there first.
void take_off_for_reset(qor::ClockList *target, qorclock *c) {
    qor::ClockList *current = c->clockSet.load(std::memory_order_relaxed);
    if (current == target) {
        clock_unset_nolock(c);
    } else if (current) {
        // The target's mutex is given up first, so this thread does not hold two lists' mutexes at
        // once. Another thread may set the clock on the target in that gap, hence the second look
        // once the mutex is held again.
        systhread_mutex_unlock(target->mutex);
        clock_unset(c);
        systhread_mutex_lock(target->mutex);
        if (c->clockSet.load(std::memory_order_relaxed) == target)
            clock_unset_nolock(c);
    }
}

// Current logical time of the clock's scheduler.
double scheduler_now(const qorclock *c) {
    if (!c->home)
        return qor::takeover_time();
    double t = 0;
    scheduler_gettime(c->home, &t);
    return t;
}

} // namespace

namespace qor {

// Runs once even if the class could not be made; clock_make then answers null from that time on.
void clock_initclass() { std::call_once(clock_once, make_clock_class); }

qorclock *clock_make(void *owner, clockfn fn, scheduler *s) {
    clock_initclass();
    if (!clock_class)
        return nullptr;
    auto *c = static_cast<qorclock *>(object_alloc(clock_class));
    if (!c)
        return nullptr;
    // The allocator hands back plain storage, so the atomic is constructed in place before its
    // first use.
    new (&c->clockSet) std::atomic<ClockList *>(nullptr);
    c->owner = owner;
    c->callback = fn;
    c->home = s;
    return c;
}

// Does not touch the heap: the caller has already popped or removed the clock's entry.
void clock_mark_unset(qorclock *c) {
    c->clockSet.store(nullptr, std::memory_order_release);
    if (c->mainThreadQelem)
        qelem_unset(c->mainThreadQelem);
}

} // namespace qor

extern "C" {

qorclock *clock_new(void *owner, clockfn fn) {
    return clock_new_withscheduler(owner, fn, scheduler_fromobject(owner));
}

qorclock *clock_new_withscheduler(void *owner, clockfn fn, scheduler *s) {
    qorclock *c = qor::clock_make(owner, fn, s);
    // Only an owner that is a valid object gets the purge mark; with any other owner pointer,
    // purgeOwner is not set here.
    if (c && qor::object_isvalid(owner)) {
        c->purgeOwner = static_cast<object *>(owner);
        object_obex_needsschedpurge_set(owner, 1);
    }
    return c;
}

void clock_free(qorclock *c) {
    if (c)
        freeobject(c);
}

void clock_insert2(qorclock *c, double time, double offset) {
    if (!c)
        return;
    // Infinity plus minus infinity, for example, gives not-a-number, which has no place in the
    // heap's order. It is refused before anything changes, so a set clock stays set as it was.
    const double due = time + offset;
    if (std::isnan(due)) {
        error("clock: time %g + offset %g is not a number", time, offset);
        return;
    }
    qor::ClockList *list = qor::sched_clocklist(c->home);
    if (!list)
        return;
    qor::clocklist_lock(list);
    // Room is made before the clock is taken off, so running out of memory here leaves its earlier
    // setting alone. A clock already on this list needs none, as its own entry is given up first.
    if (c->clockSet.load(std::memory_order_relaxed) != list && !qor::clocklist_reserve(list)) {
        qor::clocklist_unlock(list);
        error("clock: out of memory");
        return;
    }
    take_off_for_reset(list, c);
    const bool was_empty = qor::clocklist_count(list) == 0;
    // Read after the clock itself is off. With A due at 10 and B at 20, re-setting A to 15
    // compares 20 with 15 and signals; re-setting it to 30 finds B first both times and does not.
    const uint64_t first_key = was_empty ? 0 : list->heap[0].key;
    c->due = due;
    // The offset moves only the firing: time 100 with offset -2 is due at 98 while the clock's
    // logical time stays 100.
    c->time = time;
    // Can still fail after the reserve above, because the mutex may have been released while the
    // clock was taken off another list. The clock is then left unset.
    if (!qor::clocklist_insert(list, c)) {
        qor::clocklist_unlock(list);
        error("clock: out of memory");
        return;
    }
    c->clockSet.store(list, std::memory_order_release);
    // The timer thread sleeps until the global list's first due time; it
    // is woken only when that time changes (an empty list counts as a
    // change, whatever the new time).
    if (was_empty || list->heap[0].key != first_key) {
        scheduler *global = scheduler_getglobal();
        if (global && list == &global->clocks)
            qor::timer_signal();
    }
    qor::clocklist_unlock(list);
}

void clock_set(qorclock *c, qlong time) { clock_insert2(c, static_cast<double>(time), 0.0); }

void clock_fset(qorclock *c, double time) { clock_insert2(c, time, 0.0); }

void clock_insert(qorclock *c, double time) { clock_insert2(c, time, 0.0); }

void clock_fset2(qorclock *c, double time, double offset) { clock_insert2(c, time, offset); }

// A negative delay counts as 0: at time 250, a delay of -5 gives 250.
void clock_delay(qorclock *c, qlong delay) {
    if (c)
        clock_insert2(c, scheduler_now(c) + static_cast<double>(delay < 0 ? 0 : delay), 0.0);
}

// Unlike clock_delay, a negative delay is kept: at time 250, -5 gives 245, ahead of clocks due
// now.
void clock_fdelay(qorclock *c, double delay) {
    if (c)
        clock_insert2(c, scheduler_now(c) + delay, 0.0);
}

void clock_fdelay2(qorclock *c, double delay, double offset) {
    if (c)
        clock_insert2(c, scheduler_now(c) + delay, offset);
}

qerr clock_unset(qorclock *c) {
    if (!c)
        return QERR_NONE;
    qor::ClockList *list = c->clockSet.load(std::memory_order_acquire);
    // The list is known only from clockSet, which may change before its mutex is gained, so it is
    // read again under the mutex. If the clock has gone from list A to list B meanwhile, A is
    // released and B tried; if it is on none, the loop ends.
    while (list) {
        systhread_mutex_lock(list->mutex);
        qor::ClockList *now = c->clockSet.load(std::memory_order_relaxed);
        if (now == list) {
            clock_unset_nolock(c);
            systhread_mutex_unlock(list->mutex);
            return QERR_NONE;
        }
        systhread_mutex_unlock(list->mutex);
        list = now;
    }
    // A clock that already fired for the main thread may still wait in the
    // main queue: unsetting withdraws that fire too.
    if (c->mainThreadQelem)
        qelem_unset(c->mainThreadQelem);
    return QERR_NONE;
}

// The caller must hold the mutex of the list the clock is on. A clock whose entry is already gone
// is still marked unset.
qerr clock_unset_nolock(qorclock *c) {
    if (!c)
        return QERR_NONE;
    if (qor::ClockList *list = c->clockSet.load(std::memory_order_relaxed))
        qor::clocklist_remove(list, c);
    qor::clock_mark_unset(c);
    return QERR_NONE;
}

// The answer holds only as long as the caller keeps the list's mutex.
qlong clock_isset_nolock(qorclock *c) {
    return c && c->clockSet.load(std::memory_order_relaxed) ? 1 : 0;
}

void clock_setowner(qorclock *c, object *x) {
    if (!c)
        return;
    // Changes only whose freeing purges the clock; the callback still receives the owner given at
    // creation.
    c->purgeOwner = x;
    // An owner whose flag is not set would never purge the clock.
    if (qor::object_isvalid(x))
        object_obex_needsschedpurge_set(x, 1);
}

void clock_set_mainthread(qorclock *c, qlong on) {
    if (!c)
        return;
    if (on && !c->mainThreadQelem) {
        // The qelem gets the clock itself as its argument, so it must not outlive the clock.
        c->mainThreadQelem = qelem_new(c, qor::function_cast<qelemfn>(clock_doexecute));
    } else if (!on && c->mainThreadQelem) {
        qelem_free(c->mainThreadQelem);
        c->mainThreadQelem = nullptr;
    }
}

// The clock must not be null. A main-thread clock only has its qelem set here, and the callback
// runs later through clock_doexecute, unless unsetting withdraws it first.
void clock_execute(qorclock *c) {
    if (c->mainThreadQelem) {
        qelem_set(c->mainThreadQelem);
        return;
    }
    void *context = qor::context_begin(qor::kContextScheduler, c->owner);
    if (c->callback)
        c->callback(c->owner);
    qor::context_end(context);
}

void clock_doexecute(qorclock *c) {
    qor::context_retarget(c, c->owner);
    if (c->callback)
        c->callback(c->owner);
}

void clock_getftime(double *time) {
    if (!time)
        return;
    if (scheduler *s = scheduler_get())
        scheduler_gettime(s, time);
    else
        *time = qor::takeover_time();
}

double clock_returntime(void) {
    double t = 0;
    clock_getftime(&t);
    return t;
}

// With no current scheduler the caller's value is left as it was, where clock_getftime falls back
// to the takeover time.
void clock_getftime_nocache(double *time) {
    scheduler *s = scheduler_get();
    if (s && time)
        scheduler_gettime_nocache(s, time);
}

void object_getftime(void *x, double *time) {
    if (time)
        scheduler_gettime(scheduler_fromobject(x), time);
}

} // extern "C"
