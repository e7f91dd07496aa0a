/*
** runtime/clocks/timer_thread.cpp
** The timer layer: the monotonic clock the schedulers read and the
** real-time thread that sleeps until the first clock of the global list is
** due, then polls the global scheduler (overdrive) or asks the main thread
** to.
*/
#include "runtime/clocks/timer_thread.h"
#include "runtime/scheduler/scheduler_seams.h"
#include "runtime/scheduler/scheduler_record.h"
#include "qor/eventpump.h"
#include "qor/post.h"
#include "qor/scheduler.h"
#include "qor/symbol.h"
#include "qor/systimer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <pthread.h>
#include <sched.h>

extern "C" {
// Keeps a millisecond clock on top of the host's steady clock and drives the scheduler from one
// thread. That thread holds the global scheduler's clockMutex while it reads the clock list, and
// gives it up around an overdrive poll. The systimer functions wrap the mactimer ones, and
// systimer_init hands them to the scheduler layer through the seam table. Stopping raises the exit
// flag and signals the condition under the same mutex, joins the thread, and only then frees the
// condition.
double g_timer_current_time = 0.0;
double g_timer_increment = 0.0;
double g_timer_minincrement = 1.0;
}

namespace {

constexpr double kMaxSleepMs = 5000.0;

// Host time in nanoseconds at which the clock reads zero; setting the clock moves this origin.
std::atomic<int64_t> start_ns{0};
std::atomic<bool> clock_started{false};

systhread_cond timer_cond = nullptr;
pthread_t timer_handle;
std::atomic<bool> timer_running{false};  // "started": the thread was asked for
std::atomic<bool> thread_created{false}; // a thread exists to join
std::atomic<bool> exit_request{false};
bool systimer_started = false;

int64_t host_ns() {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

scheduler *global_scheduler() { return scheduler_getglobal(); }

void request_main_poll() {
    if (qor::timer_thread_hooks().request_main_poll)
        qor::timer_thread_hooks().request_main_poll();
    else
        qorapplication_triggerschedpoll();
}

bool midi_waiting() {
    auto probe = qor::timer_thread_hooks().midi_packet_waiting;
    return probe && probe();
}

// The caller holds the mutex. Milliseconds become the seconds the timed wait takes, so the 5000 ms
// cap is passed as 5.0.
void sleep_on_condition(systhread_mutex mutex, double ms) {
    qor::timer_thread_stats().sleeps.fetch_add(1, std::memory_order_relaxed);
    qor::timer_thread_stats().last_sleep_ms.store(ms, std::memory_order_relaxed);
    systhread_cond_timedwait(timer_cond, mutex, ms / 1000.0);
}

void *timer_isr(void *) {
    // A refusal is only posted: the thread carries on at its ordinary priority.
    if (move_pthread_to_realtime_scheduling_class() != QERR_NONE)
        poststring("mactimer: move_pthread_to_realtime_scheduling_class failed!\n");
    systhread_timerstacksetup();
    g_timer_current_time = mactimer_gettime();
    scheduler *g = global_scheduler();
    if (!g)
        return nullptr;
    systhread_mutex mutex = g->clockMutex;
    systhread_mutex_lock(mutex);
    while (!exit_request.load(std::memory_order_acquire)) {
        const bool packet = midi_waiting();
        const double now = mactimer_gettime();
        const qorclock *first = qor::clocklist_first(&g->clocks);
        const double wait = qor::timer_sleep_ms(first != nullptr, first ? first->due : 0.0, now);
        // A waiting packet overrides the sleep, so the round goes on to poll even when no clock is
        // due. After a sleep the loop starts over, because a signal may mean an earlier clock or
        // an exit request.
        if (!packet && wait > 0.0) {
            sleep_on_condition(mutex, wait);
            continue;
        }
        g_timer_current_time = now;
        if (g_qor_preempt) {
            // The poll runs without the clock mutex, so the list may have changed by the time it
            // is locked again. That is why the test below compares the list's head with first
            // before reading through first.
            systhread_mutex_unlock(mutex);
            qor::timer_thread_stats().polls.fetch_add(1, std::memory_order_relaxed);
            systimer_pollaction();
            systhread_mutex_lock(mutex);
            // A poll that could not run (another thread holds the global
            // critical region) leaves the same clock due; going round at
            // once would spin at real-time priority against that thread.
            if (first && qor::clocklist_first(&g->clocks) == first && first->due <= now)
                sleep_on_condition(mutex, 1.0);
        } else {
            qor::timer_thread_stats().main_requests.fetch_add(1, std::memory_order_relaxed);
            request_main_poll();
            // Gives the main thread a millisecond to run the poll; without it the same due clock
            // would bring another request at once.
            sleep_on_condition(mutex, 1.0);
        }
    }
    systhread_mutex_unlock(mutex);
    return nullptr;
}

// Fills the table through which the scheduler layer reaches this timer, so that layer needs no
// direct call to it.
void install_seams() {
    qor::RuntimeSeams &s = qor::runtime_seams();
    s.timer_now = systimer_gettime;
    s.timer_signal = systimer_signal;
    s.timer_start = systimer_start;
    s.timer_stop = systimer_stop;
    s.timer_settime = systimer_settime;
    s.takeover_action = systimer_takeaction;
}

} // namespace

namespace qor {

TimerThreadHooks &timer_thread_hooks() {
    static TimerThreadHooks hooks{};
    return hooks;
}

TimerThreadStats &timer_thread_stats() {
    static TimerThreadStats stats;
    return stats;
}

// Tells whether there is a thread to join, which is not the same as timer_running: that one is set
// before the thread is created.
bool timer_thread_running() { return thread_created.load(); }

// A clock due at 120 with now at 100 gives 20; one due at 90 gives -10, which the thread takes as
// due already. Only the upper end is capped.
double timer_sleep_ms(bool have_clock, double first_due, double now) {
    const double wait = have_clock ? first_due - now : kMaxSleepMs;
    return std::min(kMaxSleepMs, wait);
}

} // namespace qor

extern "C" {

void systimer_init(void) {
    mactimer_init();
    install_seams();
}

double systimer_gettime(void) { return mactimer_gettime(); }

// The published time is set along with the clock, so readers of g_timer_current_time don't keep
// the old value until the next poll.
void systimer_settime(double ms) {
    mactimer_settime(ms);
    g_timer_current_time = ms;
}

void systimer_start(void) {
    if (systimer_started)
        return;
    systimer_started = true;
    // The symbol's thing holds a function address here, not an object; whoever looks it up must
    // cast it back before calling.
    gensym("systimer_notifystartiovector")->thing =
        reinterpret_cast<object *>(systimer_notifystartiovector);
    mactimer_start();
}

void systimer_stop(void) {
    if (!systimer_started)
        return;
    systimer_started = false;
    mactimer_stop();
}

void systimer_signal(void) { mactimer_signal(); }

void systimer_pollaction(void) { sched_poll(0); }

// Does nothing outside overdrive. The clock is first brought to the takeover time if it is over
// 100 ms away, then the poll is taken with that time.
void systimer_takeaction(void) {
    if (!g_qor_preempt)
        return;
    systimer_dosynctakeovertime(100.0);
    double t = qor::takeover_time();
    sched_takepoll(0, &t);
}

void systimer_notifystartiovector(void) { systimer_dosynctakeovertime(1.0); }

// Small drift is left alone so the clock doesn't jump. With a tolerance of 100 and a target of
// 1000, a reading of 1050 stays, while 1150 or 850 is set to 1000.
void systimer_dosynctakeovertime(double tolerance) {
    const double target = qor::takeover_time();
    const double d = mactimer_gettime() - target;
    if (d > tolerance || -tolerance > d) {
        mactimer_settime(target);
        g_timer_current_time = target;
    }
}

void systimer_setinterval(double ms) { g_timer_increment = std::max(ms, g_timer_minincrement); }

qlong isr_set(qlong) {
    poststring("isr_set: not supported!");
    return 0;
}

qlong inisr_set(qlong) {
    poststring("inisr_set: not supported!");
    return 0;
}

void mactimer_init(void) {
    bool expected = false;
    // Only the first caller sets the origin, so later calls from the readers and from
    // mactimer_start leave the clock running.
    if (clock_started.compare_exchange_strong(expected, true))
        start_ns.store(host_ns());
}

double mactimer_gettime(void) {
    mactimer_init();
    return static_cast<double>(host_ns() - start_ns.load(std::memory_order_relaxed)) * 1e-6;
}

void mactimer_settime(double ms) {
    mactimer_init();
    const double reading = mactimer_gettime();
    // Moves the origin by the difference instead of storing a new one. Going from a reading of 250
    // to 100 adds 150,000,000 ns, and the next reading is about 100.
    start_ns.fetch_add(static_cast<int64_t>((reading - ms) * 1000000.0));
}

void mactimer_start(void) {
    // The exchange lets one caller through; a second start while the first stands returns here.
    if (timer_running.exchange(true))
        return;
    mactimer_init();
    if (!timer_cond)
        systhread_cond_new(&timer_cond, 0);
    if (g_timer_increment == 0.0)
        g_timer_increment = 1.0;
    // Must be cleared before the thread exists, or its loop could end on an old request.
    exit_request.store(false);
    const int err = pthread_create(&timer_handle, nullptr, timer_isr, nullptr);
    if (err != 0) {
        error("mactimer thread could not be created: %d", err);
        return;
    }
    thread_created.store(true);
}

void mactimer_stop(void) {
    timer_running.store(false);
    if (!thread_created.load())
        return;
    scheduler *g = global_scheduler();
    // The request and the signal go under the clock mutex so that the
    // thread cannot miss them between its check and its wait.
    if (g)
        systhread_mutex_lock(g->clockMutex);
    exit_request.store(true, std::memory_order_release);
    mactimer_signal();
    if (g)
        systhread_mutex_unlock(g->clockMutex);
    // Joined with the mutex released, since the thread has to take it again to leave its wait and
    // see the exit flag.
    pthread_join(timer_handle, nullptr);
    thread_created.store(false);
    exit_request.store(false);
    // Signals come under the clock mutex (clock insertion, polls), so the
    // condition is taken away under it too.
    if (g)
        systhread_mutex_lock(g->clockMutex);
    systhread_cond cond = timer_cond;
    timer_cond = nullptr;
    if (g)
        systhread_mutex_unlock(g->clockMutex);
    if (cond)
        systhread_cond_free(cond);
}

void mactimer_signal(void) {
    if (timer_cond)
        systhread_cond_signal(timer_cond);
}

qerr move_pthread_to_realtime_scheduling_class(void) {
    // The nearest this platform has to a 1 ms time-constraint period is a
    // fixed-priority real-time class; it needs the right to use it.
    sched_param param{};
    // Stays ten below the top of the range but never under 1: a maximum of 99 gives 89.
    param.sched_priority = std::max(1, sched_get_priority_max(SCHED_FIFO) - 10);
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0 ? QERR_NONE
                                                                          : QERR_GENERIC;
}

} // extern "C"
