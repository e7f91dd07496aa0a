// One send on a named channel to 1, 10 and 100 receivers on the sender's
// own scheduler, against a loop of direct calls to as many receivers.
// Each run reports nanoseconds per receiver and the ratio to the loop
// measured in the same run.
#include "bench/bench_sink.h"
#include "qor/class.h"
#include "qor/object.h"
#include "qor/scheduler.h"
#include "qor/symbol.h"
#include "qor/through.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

using qor::bench::Sink;

// A channel with n receivers on the global scheduler.
through *channel_with(int n, std::vector<Sink *> &sinks) {
    through *x = through_new(gensym(("bench_through_" + std::to_string(n)).c_str()));
    for (int i = 0; i < n; i++) {
        auto *s = qor::bench::sink_new();
        sinks.push_back(s);
        through_add(x, scheduler_getglobal(), s);
    }
    return x;
}

template <class Run> double ns_per_receiver(Run run, int rounds, int n) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; i++)
        run();
    std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / (double(rounds) * n);
}

void BM_DirectCalls(benchmark::State &state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<Sink> sinks(n);
    auto fn = &qor::bench::sink_int;
    auto run = [&] {
        for (Sink &s : sinks)
            fn(&s, 1);
    };
    for (auto _ : state) {
        run();
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_receiver"] = ns_per_receiver(run, 2000, n);
}
BENCHMARK(BM_DirectCalls)->Arg(1)->Arg(10)->Arg(100);

void BM_ThroughSend(benchmark::State &state) {
    const int n = static_cast<int>(state.range(0));
    std::vector<Sink *> keep;
    through *x = channel_with(n, keep);
    scheduler *s = scheduler_getglobal();
    std::vector<Sink> direct(n);
    auto fn = &qor::bench::sink_int;
    auto send = [x, s] { through_scheduler_int(x, s, nullptr, 0, 1); };
    auto loop = [&] {
        for (Sink &d : direct)
            fn(&d, 1);
    };
    for (auto _ : state) {
        send();
        benchmark::ClobberMemory();
    }
    const int rounds = static_cast<int>(std::clamp<int64_t>(state.iterations(), 200, 5000));
    const double sent = ns_per_receiver(send, rounds, n);
    const double baseline = ns_per_receiver(loop, rounds, n);
    state.counters["ns_per_receiver"] = sent;
    state.counters["direct_ns_per_receiver"] = baseline;
    state.counters["ratio_to_direct"] = sent / baseline;
    for (Sink *k : keep) {
        through_rm(x, s, k);
        object_free(k);
    }
    through_detach(x);
}
BENCHMARK(BM_ThroughSend)->Arg(1)->Arg(10)->Arg(100);

} // namespace
