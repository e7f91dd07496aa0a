// Clocks against a std::multimap timer queue: N clocks set at random due
// times, then all fired by polls, for N from 1,000 to 100,000. Every
// iteration times both side by side; "ratio" is clock time over multimap
// time and "ns_per_clock" shows how the cost per clock grows with N.
// "heap_bytes" is what the heap grew by while N were set after warm-up
// (0 expected for clocks; allocator interposers such as the sanitizers
// hide it). "bytes_per_clock" is what making one clock takes from the heap.
#include "qor/clock.h"
#include "qor/scheduler.h"

#include "bench/bench_smoke.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <malloc.h>
#include <map>
#include <random>
#include <vector>

namespace {

template <class F> double seconds(F &&f) {
    auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

size_t heap_in_use() { return mallinfo2().uordblks; }

std::vector<double> random_dues(int n) {
    std::mt19937 rng(42);
    std::uniform_real_distribution<double> d(0, n);
    std::vector<double> dues(static_cast<size_t>(n));
    for (double &t : dues)
        t = d(rng);
    return dues;
}

uint64_t g_fired = 0;
void fire(void *) { ++g_fired; }

// The baseline: a timer queue as a multimap from due time to callback.
struct MultimapTimers {
    std::multimap<double, std::function<void()>> pending;
};

void BM_ClockSetAndFire(benchmark::State &state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<double> dues = random_dues(n);
    std::vector<qorclock *> clocks;
    clocks.reserve(static_cast<size_t>(n));
    const size_t heap_before_clocks = heap_in_use();
    for (int i = 0; i < n; ++i)
        clocks.push_back(clock_new(nullptr, fire));
    // What a clock costs the heap, its allocation overhead included.
    const double bytes_per_clock =
        static_cast<double>(static_cast<int64_t>(heap_in_use()) -
                            static_cast<int64_t>(heap_before_clocks)) /
        n;
    qlong throttle = 0;
    sched_setpollthrottle(n + 1, &throttle);
    double now = static_cast<double>(n) + 1;
    // Warm-up: every clock set and fired once.
    for (int i = 0; i < n; ++i)
        clock_fset(clocks[static_cast<size_t>(i)], dues[static_cast<size_t>(i)]);
    sched_takepoll(1, &now);

    double ours = 0, theirs = 0;
    int64_t heap_growth = 0;
    for (auto _ : state) {
        // The heap is measured between the two timed halves: reading it
        // walks the allocator's bins, which is no part of a clock's cost.
        size_t before = heap_in_use();
        double t = seconds([&] {
            for (int i = 0; i < n; ++i)
                clock_fset(clocks[static_cast<size_t>(i)], dues[static_cast<size_t>(i)]);
        });
        heap_growth = static_cast<int64_t>(heap_in_use()) - static_cast<int64_t>(before);
        t += seconds([&] { sched_takepoll(1, &now); });
        MultimapTimers timers;
        double m = seconds([&] {
            for (int i = 0; i < n; ++i)
                timers.pending.emplace(dues[static_cast<size_t>(i)], [] { fire(nullptr); });
            while (!timers.pending.empty() && timers.pending.begin()->first <= now) {
                auto first = timers.pending.begin();
                std::function<void()> call = std::move(first->second);
                timers.pending.erase(first);
                call();
            }
        });
        state.SetIterationTime(t);
        ours += t;
        theirs += m;
    }
    sched_setpollthrottle(throttle, nullptr);
    for (qorclock *c : clocks)
        clock_free(c);
    const double count = static_cast<double>(state.iterations()) * n;
    state.counters["ns_per_clock"] = ours * 1e9 / count;
    state.counters["multimap_ns_per_clock"] = theirs * 1e9 / count;
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
    state.counters["heap_bytes"] = static_cast<double>(heap_growth);
    state.counters["bytes_per_clock"] = bytes_per_clock;
    benchmark::DoNotOptimize(g_fired);
}
BENCHMARK(BM_ClockSetAndFire)
    ->Arg(qor::bench::sized(1000, 10))
    ->Arg(qor::bench::sized(10000, 100))
    ->Arg(qor::bench::sized(100000, 1000))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Moving one set clock among many: the common re-set of a metronome.
void BM_ClockMoveAmongMany(benchmark::State &state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<double> dues = random_dues(n);
    std::vector<qorclock *> clocks;
    for (int i = 0; i < n; ++i) {
        clocks.push_back(clock_new(nullptr, fire));
        clock_fset(clocks.back(), dues[static_cast<size_t>(i)] + 1e9);
    }
    qorclock *moving = clock_new(nullptr, fire);
    double t = 0;
    for (auto _ : state) {
        clock_fset(moving, 1e9 + t);
        t += 0.37;
        if (t > n)
            t = 0;
    }
    for (qorclock *c : clocks)
        clock_free(c);
    clock_free(moving);
}
BENCHMARK(BM_ClockMoveAmongMany)
    ->Arg(qor::bench::sized(1000, 10))
    ->Arg(qor::bench::sized(100000, 1000));

} // namespace
