// A key-state query as the scheduler makes it, from a worker thread,
// against a bare XQueryKeymap on the same private connection: "ratio" is
// one query over one bare request (the target is at most 1.5: the lock,
// the code's keysym and the key's bit cost next to nothing beside the
// round trip to the server).
#include "platform/x11/key_state.h"
#include "platform/x11/x_connection.h"

#include "bench/bench_ratio.h"
#include "bench/bench_smoke.h"

#include <X11/Xlib.h>
#include <benchmark/benchmark.h>

#include <thread>

namespace {

constexpr int kQueries = 200;

void BM_KeyStateQueryVsBareKeymap(benchmark::State &state) {
    Display *display = nullptr;
    qor::platform::with_x_connection([&display](void *d) { display = static_cast<Display *>(d); });
    if (!display) {
        state.SkipWithError("no X display");
        return;
    }
    qor::bench::RatioTimer pair(state, kQueries, "query", "bare_keymap");
    for (auto _ : state) {
        double ours = 0, bare = 0;
        std::thread worker([&] {
            ours = qor::bench::seconds([] {
                for (int i = 0; i < kQueries; ++i)
                    benchmark::DoNotOptimize(qor::platform::key_state_code_down(55));
            });
            bare = qor::bench::seconds([display] {
                char keys[32];
                for (int i = 0; i < kQueries; ++i) {
                    XQueryKeymap(display, keys);
                    benchmark::DoNotOptimize(keys);
                }
            });
        });
        worker.join();
        pair.add(ours, bare);
    }
}

BENCHMARK(BM_KeyStateQueryVsBareKeymap)
    ->UseManualTime()
    ->Iterations(qor::bench::sized(20, 2))
    ->Unit(benchmark::kMicrosecond);

} // namespace
