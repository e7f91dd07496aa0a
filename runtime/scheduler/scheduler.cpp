/*
** runtime/scheduler/scheduler.cpp
** Scheduler objects: the global scheduler and patcher schedulers, the
** current scheduler of a thread, the scheduler that owns an object, and
** chaining a scheduler's clocks into the global list and back.
*/
#include "runtime/scheduler/scheduler_record.h"
#include "runtime/scheduler/scheduler_seams.h"
#include "core/classes/class_record.h"
#include "core/threads/critical_region.h"
#include "core/objects/obex_record.h"
#include "core/objects/object_internal.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/qelem.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstddef>

#include <mutex>
#include <new>

namespace {

qorclass *scheduler_class = nullptr;
std::once_flag scheduler_once;
std::atomic<scheduler *> global_scheduler{nullptr};
// Schedulers alive (the global one included), and those besides the
// global one that are chained to it.
std::atomic<int32_t> scheduler_count{0};
std::atomic<int32_t> chained_count{0};
thread_local scheduler *current_scheduler = nullptr;

qerr chaintoglobal_get(scheduler *s, object *, qlong *argc, atom **argv) {
    if (!*argc || !*argv) {
        *argv = static_cast<atom *>(sysmem_newptr(sizeof(atom)));
        if (!*argv)
            return QERR_OUTOFMEM;
    }
    *argc = 1;
    atom_setlong(*argv, scheduler_ischained(s));
    return QERR_NONE;
}

qerr chaintoglobal_set(scheduler *s, object *, qlong argc, atom *argv) {
    if (argc > 0 && argv)
        scheduler_chaintoglobal(s, atom_getlong(argv) != 0);
    return QERR_NONE;
}

void add_attributes(qorclass *c) {
    // The maker of a scheduler is set once, by code: nobody sets it by name.
    constexpr qlong kReadOnly = ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET;
    if (object *owner = attr_offset_new(gensym("owner"), gensym("object"), kReadOnly, nullptr,
                                        nullptr, offsetof(scheduler, owner)))
        class_addattr(c, owner);
    if (object *chain = attr_offset_new(
            gensym("chaintoglobal"), gensym("long"), 0, qor::as_method(chaintoglobal_get),
            qor::as_method(chaintoglobal_set), offsetof(scheduler, chainedToGlobal)))
        class_addattr(c, chain);
}

void make_scheduler_class() {
    qorclass *c = class_new("scheduler", qor::as_method(scheduler_new),
                            qor::as_method(scheduler_free), sizeof(scheduler), nullptr, 0);
    if (!c)
        return;
    add_attributes(c);
    class_register(qor::obex_keys().nobox, c);
    scheduler_class = c;
}

scheduler *make_scheduler(critical region) {
    std::call_once(scheduler_once, make_scheduler_class);
    if (!scheduler_class)
        return nullptr;
    auto *s = static_cast<scheduler *>(object_alloc(scheduler_class));
    if (!s)
        return nullptr;
    new (&s->time) std::atomic<double>(0.0);
    new (&s->audioTime) std::atomic<double>(0.0);
    new (&s->runRealTime) std::atomic<double>(0.0);
    new (&s->reportedTime) std::atomic<double>(0.0);
    new (&s->chainedToGlobal) std::atomic<qlong>(0);
    new (&s->runByPlugInterface) std::atomic<uint8_t>(0);
    // Recursive, so that a run whose caller holds the mutex can still let
    // its clocks set clocks.
    if (systhread_mutex_new(&s->clockMutex, SYSTHREAD_MUTEX_RECURSIVE) != 0) {
        s->clockMutex = nullptr;
        object_free(s);
        return nullptr;
    }
    if (!region)
        critical_new(&region);
    if (!region) {
        object_free(s);
        return nullptr;
    }
    s->timerCritical = region;
    qor::clocklist_init(&s->clocks, s->clockMutex);
    scheduler_count.fetch_add(1);
    return s;
}

// Re-sets each clock of s found on `from` into `to` at its time; the
// offset is dropped. Both lists' mutexes are held.
int move_clocks(scheduler *s, qor::ClockList *from, qor::ClockList *to) {
    int moved = 0;
    for (qorclock *c : qor::clocklist_inorder(from)) {
        if (c->home != s)
            continue;
        qor::clocklist_remove(from, c);
        c->due = c->time;
        if (!qor::clocklist_insert(to, c)) {
            qor::clock_mark_unset(c);
            continue;
        }
        c->clockSet.store(to, std::memory_order_release);
        ++moved;
    }
    return moved;
}

} // namespace

namespace qor {

scheduler *sched_effective(scheduler *s) {
    if (!s || s->chainedToGlobal.load(std::memory_order_acquire))
        return global_scheduler.load(std::memory_order_acquire);
    return s;
}

ClockList *sched_clocklist(scheduler *s) {
    scheduler *e = sched_effective(s);
    return e ? &e->clocks : nullptr;
}

} // namespace qor

extern "C" {

void scheduler_init(void) {
    if (global_scheduler.load())
        return;
    qor::clock_initclass();
    sysqelem_initclass();
    scheduler *g = make_scheduler(qor::critical_global());
    if (!g)
        return;
    // The global scheduler counts as chained to itself.
    g->chainedToGlobal.store(1);
    global_scheduler.store(g, std::memory_order_release);
}

scheduler *scheduler_new(void) { return make_scheduler(nullptr); }

void scheduler_free(scheduler *s) {
    if (!s)
        return;
    if (current_scheduler == s)
        current_scheduler = nullptr;
    if (qor::ClockList *list = qor::sched_clocklist(s)) {
        systhread_mutex_lock(list->mutex);
        for (qorclock *c : qor::clocklist_inorder(list)) {
            if (c->home == s) {
                qor::clocklist_remove(list, c);
                qor::clock_mark_unset(c);
            }
        }
        systhread_mutex_unlock(list->mutex);
    }
    // Clocks of s that were never set still point at it; their lists are
    // the global one from now on.
    qor::clocklist_clear(&s->clocks);
    qor::clocklist_release(&s->clocks);
    if (s->clockMutex)
        systhread_mutex_free(s->clockMutex);
    if (s->timerCritical && s->timerCritical != qor::critical_global())
        critical_free(s->timerCritical);
    if (s->timerCritical)
        scheduler_count.fetch_sub(1);
    if (s == global_scheduler.load())
        global_scheduler.store(nullptr);
    else if (s->chainedToGlobal.load())
        chained_count.fetch_sub(1);
}

scheduler *scheduler_get(void) {
    return current_scheduler ? current_scheduler : global_scheduler.load(std::memory_order_acquire);
}

scheduler *scheduler_set(scheduler *s) {
    scheduler *previous = scheduler_get();
    current_scheduler = s;
    return previous;
}

scheduler *scheduler_getglobal(void) { return global_scheduler.load(std::memory_order_acquire); }

scheduler *scheduler_fromobject(void *x) {
    scheduler *global = scheduler_getglobal();
    if (!qor::object_isvalid(x))
        return global;
    // "#S" and "#P" live only in the extension's record: read both from it
    // at once (every value a parameter sets asks for its time).
    const mobex *record = qor::mobex_of(x);
    if (!record)
        return global;
    if (qor::object_isvalid(record->scheduler))
        return reinterpret_cast<scheduler *>(record->scheduler);
    void *patcher = record->patcher;
    if (!qor::object_isvalid(patcher))
        return global;
    const qor::ObexKeys &keys = qor::obex_keys();
    void *found = nullptr;
    if (object_obex_lookup(patcher, keys.scheduler, &found) == QERR_NONE &&
        qor::object_isvalid(found)) {
        object_obex_store(x, keys.scheduler, found);
        return static_cast<scheduler *>(found);
    }
    return global;
}

void *scheduler_getclkset(scheduler *s) { return qor::sched_clocklist(s); }

systhread_mutex scheduler_get_clock_mutex(scheduler *s) {
    scheduler *e = qor::sched_effective(s);
    return e ? e->clockMutex : nullptr;
}

critical scheduler_get_timer_critical(scheduler *s) {
    scheduler *e = qor::sched_effective(s);
    return e ? e->timerCritical : nullptr;
}

void scheduler_chaintoglobal(scheduler *s, qlong on) {
    scheduler *global = scheduler_getglobal();
    if (!s || !global || s == global)
        return;
    const bool chain = on != 0;
    // The global mutex is always taken before a scheduler's own.
    systhread_mutex_lock(global->clockMutex);
    systhread_mutex_lock(s->clockMutex);
    if (chain != (s->chainedToGlobal.load() != 0)) {
        int moved = 0;
        if (chain) {
            chained_count.fetch_add(1);
            moved = move_clocks(s, &s->clocks, &global->clocks);
        } else {
            chained_count.fetch_sub(1);
            move_clocks(s, &global->clocks, &s->clocks);
        }
        s->chainedToGlobal.store(chain ? 1 : 0, std::memory_order_release);
        if (moved)
            qor::timer_signal();
    }
    systhread_mutex_unlock(s->clockMutex);
    systhread_mutex_unlock(global->clockMutex);
}

qlong scheduler_ischained(scheduler *s) { return s && s->chainedToGlobal.load() ? 1 : 0; }

void scheduler_is_run_by_pluginterface(scheduler *s) {
    if (s)
        s->runByPlugInterface.store(1);
}

qlong scheduler_any_threads_possible(void) {
    if (g_qor_preempt)
        return 1;
    int32_t others = scheduler_count.load() - (scheduler_getglobal() ? 1 : 0);
    return others != chained_count.load() ? 1 : 0;
}

} // extern "C"
