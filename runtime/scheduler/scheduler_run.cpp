/*
** runtime/scheduler/scheduler_run.cpp
** Running a scheduler's own clocks up to a time (patcher schedulers driven
** from outside, such as by the plug-in interface), and the purge of the
** clocks of an object being freed.
*/
#include "runtime/scheduler/scheduler_seams.h"
#include "runtime/scheduler/scheduler_record.h"
#include "qor/object.h"

namespace {

// Unlinks one clock of s owned by x; the first one whose scheduled call
// must be freed with it is handed back (the caller frees it without the
// mutex), the others are only unset.
qorclock *purge_some(qor::ClockList *list, scheduler *s, void *x, bool is_global) {
    for (qorclock *c : qor::clocklist_inorder(list)) {
        if (c->purgeOwner != x || !(c->home == s || (is_global && !c->home)))
            continue;
        qor::clocklist_remove(list, c);
        qor::clock_mark_unset(c);
        if (c->freeWithPurge)
            return c;
    }
    return nullptr;
}

} // namespace

extern "C" {

scheduler *scheduler_run(scheduler *s, double until) { return scheduler_run_flags(s, 0, until); }

scheduler *scheduler_run_flags(scheduler *s, qlong flags, double until) {
    if (!s)
        return scheduler_get();
    const bool audio = systhread_isaudiothread() != 0;
    const double audio_time = s->audioTime.load(std::memory_order_relaxed);
    s->runRealTime.store(qor::timer_now(), std::memory_order_relaxed);
    if (std::atomic_ref<int32_t>(g_qor_ouchstop).load()) {
        systhread_mutex_lock(s->clockMutex);
        qor::clocklist_clear(&s->clocks);
        systhread_mutex_unlock(s->clockMutex);
        return scheduler_get();
    }
    const bool locks = !(flags & SCHEDULER_RUN_NOLOCKS);
    if (!(flags & SCHEDULER_RUN_NOSTACKSETUP))
        systhread_timerstacksetup();
    if (locks) {
        if (critical_tryenter(s->timerCritical) != 0)
            return scheduler_get();
        systhread_mutex_lock(s->clockMutex);
    }
    scheduler *previous = scheduler_set(s);
    const qlong throttle = qor::g_sched_throttle.load(std::memory_order_relaxed);
    const double slop = qor::g_sched_slop.load(std::memory_order_relaxed);
    for (qlong i = 0; i < throttle; ++i) {
        qorclock *c = qor::clocklist_first(&s->clocks);
        if (!c || c->time > until)
            break;
        const double now = s->time.load(std::memory_order_relaxed);
        qor::sched_settime_here(s, now - c->due < slop ? c->time : until, audio);
        qor::clocklist_popfront(&s->clocks);
        c->clockSet.store(nullptr, std::memory_order_release);
        if (locks)
            systhread_mutex_unlock(s->clockMutex);
        clock_execute(c);
        if (locks)
            systhread_mutex_lock(s->clockMutex);
    }
    if (locks)
        systhread_mutex_unlock(s->clockMutex);
    s->time.store(until, std::memory_order_relaxed);
    if (audio)
        s->audioTime.store(audio_time, std::memory_order_relaxed);
    if (locks)
        critical_exit(s->timerCritical);
    scheduler_set(previous == scheduler_getglobal() ? nullptr : previous);
    return previous;
}

void scheduler_purgeclocks(scheduler *s, void *x) {
    qor::ClockList *list = qor::sched_clocklist(s);
    if (!s || !x || !list)
        return;
    const bool is_global = s == scheduler_getglobal();
    // A scheduled call's free unsets its clock, which takes the mutex: the
    // walk is left and started again after each such free.
    for (;;) {
        systhread_mutex_lock(list->mutex);
        qorclock *c = purge_some(list, s, x, is_global);
        systhread_mutex_unlock(list->mutex);
        if (!c)
            return;
        qor::schedule_purgefree(c->owner);
    }
}

} // extern "C"
