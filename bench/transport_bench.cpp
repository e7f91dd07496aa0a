// Transports. The position of a running internal transport against the
// bare formula it stands for (one multiply, two adds), with the heap
// growth of a thousand reads ("heap_bytes", 0 expected) and the cost of
// the scheduler-time read inside it ("schedtime_ns_per_read"). And N regular
// transport clocks at random ticks installed and fired through the
// scheduler, against a std::multimap keyed by tick, for N from 1,000 to
// 100,000: "ns_per_clock" shows how the cost per clock grows with N.
#include "bench/bench_ratio.h"
#include "bench/bench_smoke.h"
#include "qor/itm.h"
#include "qor/object.h"
#include "qor/scheduler.h"
#include "qor/symbol.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <malloc.h>
#include <map>
#include <random>
#include <vector>

namespace {

using qor::bench::RatioTimer;
using qor::bench::seconds;

uint64_t g_fired = 0;
void fire(object *) { ++g_fired; }

void BM_TransportGetTicks(benchmark::State &state) {
    itm_initclass();
    itm *t = itm_new(gensym("bench.getticks"), nullptr, nullptr);
    itm_resume(t);
    constexpr int kReads = 1000;
    volatile double now = 1234.5, timeref = 1000.0, ticksperms = 0.96, tickref = 17.0;
    double sink = 0;
    int64_t heap = 0;
    double clock_read = 0; // the scheduler time alone, which every read includes
    {
        RatioTimer timer(state, kReads, "read", "formula");
        for (auto _ : state) {
            size_t before = mallinfo2().uordblks;
            double ours = seconds([&] {
                for (int i = 0; i < kReads; ++i)
                    sink += itm_getticks(t);
            });
            heap = int64_t(mallinfo2().uordblks) - int64_t(before);
            double theirs = seconds([&] {
                for (int i = 0; i < kReads; ++i)
                    sink += (now - timeref) * ticksperms + tickref;
            });
            clock_read += seconds([&] {
                for (int i = 0; i < kReads; ++i) {
                    double now_ms = 0;
                    scheduler_gettime(scheduler_getglobal(), &now_ms);
                    sink += now_ms;
                }
            });
            timer.add(ours, theirs);
        }
    }
    state.counters["heap_bytes"] = double(heap);
    state.counters["schedtime_ns_per_read"] =
        state.iterations() ? clock_read * 1e9 / (double(state.iterations()) * kReads) : 0;
    benchmark::DoNotOptimize(sink);
    object_free(t);
}
BENCHMARK(BM_TransportGetTicks)->UseManualTime();

void BM_TransportClocksInstallAndFire(benchmark::State &state) {
    itm_initclass();
    const int n = int(state.range(0));
    std::mt19937 rng(42);
    std::uniform_real_distribution<double> d(0, n);
    std::vector<double> ticks(size_t(n), 0.0);
    for (double &x : ticks)
        x = d(rng);
    itm *t = itm_new(gensym("bench.clocks"), nullptr, nullptr);
    std::vector<itmclock *> clocks;
    for (int i = 0; i < n; ++i)
        clocks.push_back(itmclock_new(nullptr, nullptr, fire, nullptr, 0));
    qlong throttle = 0;
    sched_setpollthrottle(qlong(1) << 30, &throttle);
    double now = 0;
    scheduler_gettime(scheduler_getglobal(), &now);
    // Long enough at 120 bpm (0.96 ticks per ms) for every tick to pass.
    const double span = n / 0.96 * 1.1 + 100;
    {
        RatioTimer timer(state, n, "clock", "multimap");
        for (auto _ : state) {
            itm_pause(t);
            itm_seek(t, itm_getticks(t), 0);
            itm_resume(t);
            g_fired = 0;
            double ours = seconds([&] {
                for (int i = 0; i < n; ++i)
                    itmclock_set(clocks[size_t(i)], t, nullptr, ticks[size_t(i)]);
                now += span;
                sched_takepoll(1, &now);
            });
            if (g_fired != uint64_t(n)) {
                state.SkipWithError("not every transport clock fired");
                break;
            }
            double theirs = seconds([&] {
                std::multimap<double, std::function<void()>> pending;
                for (int i = 0; i < n; ++i)
                    pending.emplace(ticks[size_t(i)], [] { fire(nullptr); });
                while (!pending.empty()) {
                    auto first = pending.begin();
                    std::function<void()> call = std::move(first->second);
                    pending.erase(first);
                    call();
                }
            });
            timer.add(ours, theirs);
        }
    }
    sched_setpollthrottle(throttle, nullptr);
    for (itmclock *c : clocks)
        object_free(c);
    object_free(t);
}
BENCHMARK(BM_TransportClocksInstallAndFire)
    ->Arg(qor::bench::sized(1000, 10))
    ->Arg(qor::bench::sized(10000, 100))
    ->Arg(qor::bench::sized(100000, 1000))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
