/*
** runtime/application/application_membench.cpp
** "membench": times allocations of four size ranges on the main thread
** and, through a clock, in the scheduler (the timer thread in overdrive),
** and reports both on the system console.
*/
#include "runtime/application/application_record.h"
#include "runtime/scheduler/scheduler_seams.h"
#include "qor/clock.h"
#include "qor/post.h"
#include "qor/scheduler.h"
#include "qor/sysmem.h"
#include "qor/systhread.h"
#include "qor/utils.h"

#include <atomic>

namespace {

// Trials in each round. The size of the result array and the loops that fill and sum it all depend
// on this one value.
constexpr qlong kTrials = 10240;

struct Trial {
    qlong size;
    double alloc_ms;
    double free_ms;
};

// Non-null from the moment the scheduled run is set up until it has finished. Atomic because the
// clock may fire on the timer thread while the main thread tests it.
std::atomic<qorclock *> bench_clock{nullptr};

// Turns a random number into a size for the round: 0 to 32750, 32752 to 65502, 1048576 to 2097151,
// then 20971521 to 22020096. With r = 40000, round 0 gives 40000 % 32751 = 7249 and round 1 gives
// 40001. `r` must not be negative, since % would keep the sign.
qlong trial_size(int round, qlong r) {
    switch (round) {
    case 0:
        return r % 32751;
    case 1:
        return r % 32751 + 32752;
    case 2:
        return r % 1048576 + 1048576;
    default:
        return r % 1048576 + 20971521;
    }
}

// Keeps the index of the slowest trial, not just its time, so that the report can name the size
// that caused it. The strict comparison keeps the earliest of equal times.
void summarise(int round, const char *thread, const char *poll, const Trial *trials) {
    double alloc_sum = 0, free_sum = 0, size_sum = 0;
    qlong alloc_max = 0, free_max = 0;
    for (qlong i = 0; i < kTrials; ++i) {
        alloc_sum += trials[i].alloc_ms;
        free_sum += trials[i].free_ms;
        size_sum += static_cast<double>(trials[i].size);
        if (trials[i].alloc_ms > trials[alloc_max].alloc_ms)
            alloc_max = i;
        if (trials[i].free_ms > trials[free_max].free_ms)
            free_max = i;
    }
    const double n = static_cast<double>(kTrials);
    const Trial &a = trials[alloc_max], &f = trials[free_max];
    // Round 0 reports its average size in bytes; the later rounds divide by 1048576 and report
    // megabytes.
    if (round == 0)
        cpost("in %s thread%s; %s; size < SYSMEM_ZOD_GETBYTES\n \t\t  zod alloc time: %.3f ms for "
              "%ld bytes; avg alloc time: %.3f ms (%lu bytes)\n \t\t  zod delloc time: %.3f ms for "
              "%ld bytes; avg dealloc time: %.3f ms\n",
              thread, poll, "SYSMEM_ONLY_MALLOC_POOL enabled", a.alloc_ms, long(a.size),
              alloc_sum / n, static_cast<unsigned long>(size_sum / n), f.free_ms, long(f.size),
              free_sum / n);
    else
        cpost("in %s thread%s; %s; size > SYSMEM_ZOD_GETBYTES\n \t\t  zod alloc time: %.3f ms for "
              "%ld bytes; avg alloc time: %.3f ms (%.4f MB)\n \t\t  zod delloc time: %.3f ms for "
              "%ld bytes; avg dealloc time: %.3f ms\n",
              thread, poll, "SYSMEM_ONLY_MALLOC_POOL enabled", a.alloc_ms, long(a.size),
              alloc_sum / n, size_sum / n / 1048576.0, f.free_ms, long(f.size), free_sum / n);
}

// Runs on whichever thread calls it and asks the system which one that is, for the report. The
// result array is allocated once, before timing starts, and serves all four rounds; if that fails,
// nothing is measured.
void run_bench() {
    const char *thread = systhread_ismainthread()    ? "main"
                         : systhread_istimerthread() ? "timer"
                                                     : "unknown";
    const char *poll = systhread_ismainthread() && sched_isinpoll() ? " (isinpoll)" : "";
    auto *trials = static_cast<Trial *>(sysmem_newptr(kTrials * sizeof(Trial)));
    if (!trials)
        return;
    static const char *const entering[] = {
        "entering getbytes iteration in %s thread%s\n",
        "entering 1. > getbytes iteration in %s thread%s\n",
        "entering 2. > getbytes iteration in %s thread%s\n",
        "entering 3. > getbytes iteration in %s thread%s\n",
    };
    for (int round = 0; round < 4; ++round) {
        cpost(entering[round], thread, poll);
        for (qlong i = 0; i < kTrials; ++i) {
            // The mask clears the sign bit, as trial_size needs. The size is drawn before t0 so
            // that the generator's time is not counted.
            const qlong size = trial_size(round, rerand() & 0x7fffffff);
            const double t0 = qor::timer_now();
            void *block = sysmem_newptr(size);
            const double t1 = qor::timer_now();
            // A second reading starts the free interval afresh, so the two intervals share no
            // time: allocation is t1 - t0, release t3 - t2.
            const double t2 = qor::timer_now();
            sysmem_freeptr(block);
            const double t3 = qor::timer_now();
            trials[i] = {size, t1 - t0, t3 - t2};
        }
        summarise(round, thread, poll, trials);
    }
    sysmem_freeptr(trials);
}

// The clock is released after the run, not before, so that bench_clock blocks a second scheduled
// run meanwhile. The exchange takes the pointer and clears it in one step, leaving a later message
// free to make a new clock.
void bench_tick(void *) {
    run_bench();
    if (qorclock *c = bench_clock.exchange(nullptr))
        clock_free(c);
}

} // namespace

namespace qor {

void application_membench(object *x) {
    rand_setseed(0);
    (void)rerand();
    cpost(g_qor_preempt ? "membench: overdrive is on\n" : "membench: overdrive is off\n");
    // While a scheduled run is waiting or under way, a further message adds no second one; the
    // direct run below takes place regardless. The clock is set before that run, so in overdrive
    // the two can overlap and compete for the allocator.
    if (!bench_clock.load()) {
        qorclock *c = clock_new(x, bench_tick);
        bench_clock.store(c);
        if (c)
            clock_fdelay(c, 0);
    }
    run_bench();
}

} // namespace qor
