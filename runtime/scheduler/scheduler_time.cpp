/*
** runtime/scheduler/scheduler_time.cpp
** A scheduler's logical time: exact inside a poll or run, extrapolated
** from the timer clock outside one (and then never going back), the audio
** scheduler time, and shifting a scheduler with its clocks.
*/
#include "runtime/scheduler/scheduler_record.h"
#include "runtime/scheduler/scheduler_seams.h"
#include "qor/post.h"

#include <cmath>

namespace {

// Outside a poll the answer moves on only in steps of more than this.
constexpr double kReportStep = 2.0;

double global_time() {
    scheduler *g = scheduler_getglobal();
    return g ? g->time.load(std::memory_order_relaxed) : qor::takeover_time();
}

// Raises s's reported time to x when x is more than a step ahead; the
// compare-and-swap keeps it from going back when threads race.
double report(scheduler *s, double x) {
    double reported = s->reportedTime.load(std::memory_order_relaxed);
    while (x - reported > kReportStep) {
        if (s->reportedTime.compare_exchange_weak(reported, x, std::memory_order_relaxed))
            return x;
    }
    return reported;
}

} // namespace

extern "C" {

void scheduler_settime(scheduler *s, double time) {
    if (s) {
        s->time.store(time, std::memory_order_relaxed);
        return;
    }
    qor::set_takeover_time(time);
    if (scheduler *g = scheduler_getglobal())
        g->time.store(time, std::memory_order_relaxed);
}

void scheduler_setaudioschedulertime(scheduler *s, double time) {
    if (scheduler *e = s ? qor::sched_effective(s) : nullptr)
        e->audioTime.store(time, std::memory_order_relaxed);
}

void scheduler_getaudioschedulertime(scheduler *s, double *time) {
    scheduler *e = s ? qor::sched_effective(s) : nullptr;
    if (!e || !time)
        return;
    double audio = e->audioTime.load(std::memory_order_relaxed);
    if (audio != 0.0)
        *time = audio;
    else
        scheduler_gettime(s, time);
}

void scheduler_gettime(scheduler *s, double *time) {
    if (!time)
        return;
    if (systhread_isaudiothread()) {
        scheduler *e = qor::sched_effective(s);
        *time = e ? e->audioTime.load(std::memory_order_relaxed) : qor::takeover_time();
        return;
    }
    scheduler_gettime_nocache(s, time);
}

void scheduler_gettime_nocache(scheduler *s, double *time) {
    if (!time)
        return;
    if (!s)
        s = scheduler_getglobal();
    scheduler *e = qor::sched_effective(s);
    if (!s || !e) {
        *time = qor::takeover_time();
        return;
    }
    if (sched_isinpoll() || s->runByPlugInterface.load(std::memory_order_relaxed)) {
        if (s->time.load(std::memory_order_relaxed) == 0.0)
            s->time.store(global_time(), std::memory_order_relaxed);
        *time = e->time.load(std::memory_order_relaxed);
        return;
    }
    double x = qor::timer_now() - e->runRealTime.load(std::memory_order_relaxed) +
               e->time.load(std::memory_order_relaxed);
    *time = report(s, x);
}

void scheduler_shift(scheduler *s, double delta) {
    if (!s)
        return;
    if (!std::isfinite(delta)) {
        error("scheduler_shift: %g is not a finite time", delta);
        return;
    }
    qor::ClockList *list = qor::sched_clocklist(s);
    if (!list)
        return;
    systhread_mutex_lock(list->mutex);
    s->time.store(s->time.load(std::memory_order_relaxed) + delta, std::memory_order_relaxed);
    // Rounding can make two clocks equal: the refresh keeps such ties in
    // the order the clocks had.
    for (uint32_t slot = 0; slot < s->clocks.count; ++slot) {
        qorclock *c = s->clocks.heap[slot].clock;
        if (c->home == s) {
            c->due += delta;
            c->time += delta;
        }
    }
    qor::clocklist_refresh_dues(&s->clocks);
    systhread_mutex_unlock(list->mutex);
}

} // extern "C"
