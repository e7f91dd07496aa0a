// Timer accuracy and main-thread pass latency.
//
// BM_TimerLateness: 1,000 clocks set at once 1-50 ms ahead while the
// calling thread (standing in for the main thread) is busy in 0.2 ms
// slices; arg 1 is overdrive (the timer thread polls), arg 0 leaves the
// polls to the busy thread, which serves them between slices as the event
// pump would. Counters: lateness median, p99 and max in ms, and the same
// over a baseline of one plain thread sleeping on a condition variable
// until each due time (p99_vs_sleep is the ratio of the two p99s).
//
// BM_PassLatency: a worker defers a call to the main thread; the time
// from the request to the call running in the event pump's main-queue
// pass, against the UI library's own posted call from the same worker.
#include "runtime/clocks/timer_thread.h"
#include "qor/atom.h"
#include "qor/clock.h"
#include "qor/defer.h"
#include "qor/eventpump.h"
#include "qor/scheduler.h"
#include "qor/systimer.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr int kClocks = 1000;

struct Stats {
    double median, p99, max;
};

Stats stats_of(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    if (v.empty())
        return {0, 0, 0};
    const auto at = [&v](double q) { return v[static_cast<size_t>(q * (v.size() - 1))]; };
    return {at(0.5), at(0.99), v.back()};
}

std::vector<double> random_delays() {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> d(1.0, 50.0);
    std::vector<double> delays(kClocks);
    for (double &x : delays)
        x = d(rng);
    return delays;
}

void busy_for(double ms) {
    const double until = systimer_gettime() + ms;
    while (systimer_gettime() < until) {
    }
}

// The baseline: one thread sleeping until each due time in turn.
Stats sleep_baseline(const std::vector<double> &delays) {
    std::vector<double> sorted = delays;
    std::sort(sorted.begin(), sorted.end());
    std::vector<double> late;
    late.reserve(sorted.size());
    std::mutex m;
    std::condition_variable cv;
    const auto start = std::chrono::steady_clock::now();
    std::thread sleeper([&] {
        std::unique_lock<std::mutex> lock(m);
        for (double d : sorted) {
            const auto due = start + std::chrono::duration<double, std::milli>(d);
            cv.wait_until(lock, due, [] { return false; });
            late.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - due)
                    .count());
        }
    });
    sleeper.join();
    return stats_of(late);
}

struct Shot {
    double due = 0;
    double fired = -1;
};

std::atomic<bool> poll_wanted{false};
std::atomic<int> fired_count{0};

void record_fire(void *p) {
    auto *shot = static_cast<Shot *>(p);
    shot->fired = systimer_gettime();
    fired_count.fetch_add(1, std::memory_order_relaxed);
}

void BM_TimerLateness(benchmark::State &state) {
    const bool overdrive = state.range(0) != 0;
    const std::vector<double> delays = random_delays();
    const qor::TimerThreadHooks saved_hooks = qor::timer_thread_hooks();
    const uint8_t saved_preempt = g_qor_preempt;
    systimer_init();
    qor::timer_thread_hooks().request_main_poll = [] { poll_wanted.store(true); };
    g_qor_preempt = overdrive ? 1 : 0;
    qlong throttle = 0;
    sched_setpollthrottle(kClocks + 1, &throttle);
    std::vector<Shot> shots(kClocks);
    std::vector<qorclock *> clocks;
    for (Shot &s : shots)
        clocks.push_back(clock_new(&s, record_fire));
    systimer_start();
    Stats timer{}, baseline{};
    for (auto _ : state) {
        fired_count = 0;
        sched_poll(1);
        const double base = systimer_gettime();
        for (int i = 0; i < kClocks; ++i) {
            shots[i].due = base + delays[i];
            shots[i].fired = -1;
            clock_fset(clocks[i], shots[i].due);
        }
        const double give_up = base + 2000.0;
        while (fired_count.load() < kClocks && systimer_gettime() < give_up) {
            busy_for(0.2);
            if (poll_wanted.exchange(false))
                sched_poll(1);
        }
        std::vector<double> late;
        for (const Shot &s : shots)
            if (s.fired >= 0)
                late.push_back(s.fired - s.due);
        timer = stats_of(late);
        state.counters["missed"] = kClocks - static_cast<double>(late.size());
        baseline = sleep_baseline(delays);
    }
    systimer_stop();
    for (qorclock *c : clocks)
        clock_free(c);
    sched_setpollthrottle(throttle, nullptr);
    g_qor_preempt = saved_preempt;
    qor::timer_thread_hooks() = saved_hooks;
    state.counters["late_median_ms"] = timer.median;
    state.counters["late_p99_ms"] = timer.p99;
    state.counters["late_max_ms"] = timer.max;
    state.counters["sleep_p99_ms"] = baseline.p99;
    state.counters["p99_vs_sleep"] = baseline.p99 > 0 ? timer.p99 / baseline.p99 : 0;
}
BENCHMARK(BM_TimerLateness)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

constexpr int kRequests = 200;

struct LatencyRun {
    std::vector<double> pump, posted;
    std::atomic<int> done{0};
};

LatencyRun *g_run = nullptr;

void deferred_arrival(void *, symbol *, short argc, atom *argv) {
    if (argc < 1)
        return;
    const double sent = atom_getfloat(argv);
    g_run->pump.push_back(systimer_gettime() - sent);
    g_run->done.fetch_add(1);
}

void BM_PassLatency(benchmark::State &state) {
    juce::ScopedJuceInitialiser_GUI ui;
    object *loop = qorapplication_init();
    LatencyRun run;
    g_run = &run;
    for (auto _ : state) {
        std::thread worker([&] {
            for (int i = 0; i < kRequests; ++i) {
                atom when;
                atom_setfloat(&when, systimer_gettime());
                defer_low(nullptr, deferred_arrival, nullptr, 1, &when);
                const double posted_at = systimer_gettime();
                juce::MessageManager::callAsync([&run, posted_at] {
                    run.posted.push_back(systimer_gettime() - posted_at);
                    run.done.fetch_add(1);
                });
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
        });
        struct Ender : juce::Timer {
            object *x;
            LatencyRun &r;
            int ticks = 0;
            Ender(object *o, LatencyRun &run_) : x(o), r(run_) { startTimer(2); }
            void timerCallback() override {
                if (r.done.load() >= 2 * kRequests || ++ticks > 2000) {
                    stopTimer();
                    qorapplication_quit(x, 0);
                }
            }
        } ender(loop, run);
        qorapplication_run(loop);
        worker.join();
    }
    qorapplication_free();
    g_run = nullptr;
    const Stats pump = stats_of(run.pump);
    const Stats posted = stats_of(run.posted);
    state.counters["pass_median_ms"] = pump.median;
    state.counters["pass_p99_ms"] = pump.p99;
    state.counters["post_median_ms"] = posted.median;
    state.counters["median_vs_post"] = posted.median > 0 ? pump.median / posted.median : 0;
}
BENCHMARK(BM_PassLatency)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
