/*
** runtime/scheduler/scheduler_record.h
** The scheduler record and what the scheduler files share: the effective
** scheduler (the global one for a chained scheduler), the throttles and
** the slop, the in-poll flag and the current scheduler of a thread.
*/
#pragma once

#include "runtime/clocks/clock_record.h"
#include "qor/scheduler.h"

#include <atomic>

struct scheduler {
    object s_ob;
    object *owner;         /* the object that made the scheduler */
    qor::ClockList clocks; /* its own clocks; empty while chained */
    std::atomic<double> time;
    std::atomic<double> audioTime;    /* 0: none set */
    std::atomic<double> runRealTime;  /* timer clock when the last poll or run began */
    std::atomic<double> reportedTime; /* last answer of the uncached query outside a poll */
    systhread_mutex clockMutex;
    critical timerCritical;
    std::atomic<qlong> chainedToGlobal;
    std::atomic<uint8_t> runByPlugInterface;
};

namespace qor {

/* The global scheduler when s is chained (or null), else s. */
scheduler *sched_effective(scheduler *s);
/* The list the clocks of s go into. Null before the global scheduler exists. */
ClockList *sched_clocklist(scheduler *s);

/* Poll state. */
extern std::atomic<qlong> g_sched_throttle;
extern std::atomic<qlong> g_sched_qthrottle;
extern std::atomic<double> g_sched_slop;
extern std::atomic<int> g_sched_inpoll; /* polls running on this process, nested included */
extern std::atomic<bool> g_sched_inqueue;
extern std::atomic<bool> g_sched_closing;
extern std::atomic<bool> g_sched_ignorestopkey;

/* The takeover record's time, which stands in for a scheduler's time
   before any scheduler exists. */
double takeover_time();
void set_takeover_time(double ms);

/* Sets the logical time of s (and its audio time when the caller runs on
   an audio thread). */
inline void sched_settime_here(scheduler *s, double t, bool audio) {
    s->time.store(t, std::memory_order_relaxed);
    if (audio)
        s->audioTime.store(t, std::memory_order_relaxed);
}
/* True while the caller polls or runs s's clocks, so that its time is
   exact. */
bool sched_time_is_exact(scheduler *s);

/* Frees a scheduled call whose clock the purge took off its list. */
void schedule_purgefree(void *call);

/* Takes one clock due by `now` off the global list (null: none) and sets
   the global logical time for it. */
qorclock *sched_take_due(scheduler *global, double now, bool audio);

} // namespace qor
