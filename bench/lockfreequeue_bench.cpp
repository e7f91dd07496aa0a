// The lock-free ring between two threads against a std::deque guarded by
// a std::mutex: one producer pushes a run of 64-bit items, one consumer
// pops them all. "ratio" is ring time over deque time.
#include "qor/lockfreequeue.h"

#include "bench/bench_smoke.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

namespace {

// More than either ring holds, so that the producer finds it full.
const uint64_t kItems = qor::bench::sized<uint64_t>(200000, 2000);

template <class F> double seconds(F &&f) {
    auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The producer gets a thread of its own and the caller consumes, so the ring sees exactly one
// pusher and one popper. Starting and joining the thread falls inside the timed span, as in
// run_deque.
void run_ring(lockfreequeue *q) {
    std::thread producer([q] {
        // i moves on only after a successful push: a full ring makes the producer yield and offer
        // the same number again, so none is skipped.
        for (uint64_t i = 1; i <= kItems;)
            if (lockfreequeue_push(q, &i) == LOCKFREEQUEUE_OK)
                ++i;
            else
                std::this_thread::yield();
    });
    uint64_t got = 0, sum = 0, item = 0;
    // Counting to kItems empties the ring, leaving it ready for the next iteration.
    while (got < kItems)
        if (lockfreequeue_pop(q, &item) == LOCKFREEQUEUE_OK) {
            sum += item;
            ++got;
        } else {
            std::this_thread::yield();
        }
    producer.join();
    benchmark::DoNotOptimize(sum);
}

void run_deque(std::deque<uint64_t> &d, std::mutex &m) {
    std::thread producer([&] {
        for (uint64_t i = 1; i <= kItems; ++i) {
            std::lock_guard<std::mutex> guard(m);
            d.push_back(i);
        }
    });
    uint64_t got = 0, sum = 0;
    while (got < kItems) {
        // Noted under the lock and tested after its release, so the consumer does not yield while
        // holding the mutex the producer needs.
        bool took = false;
        {
            std::lock_guard<std::mutex> guard(m);
            if (!d.empty()) {
                sum += d.front();
                d.pop_front();
                ++got;
                took = true;
            }
        }
        if (!took)
            std::this_thread::yield();
    }
    producer.join();
    benchmark::DoNotOptimize(sum);
}

void BM_LockFreeQueueTwoThreads(benchmark::State &state) {
    // Items are 8 bytes, the size of the uint64_t whose address is pushed and popped.
    lockfreequeue *q = lockfreequeue_new(state.range(0), 8);
    std::deque<uint64_t> d;
    std::mutex m;
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        double t = seconds([&] { run_ring(q); });
        double b = seconds([&] { run_deque(d, m); });
        // Only the ring's time counts as the iteration; the deque's shows up in the counters
        // alone.
        state.SetIterationTime(t);
        ours += t;
        theirs += b;
    }
    lockfreequeue_free(q);
    const double items = static_cast<double>(state.iterations()) * kItems;
    // Five iterations of 200,000 items taking 0.02 s in all give 20 ns.
    state.counters["ns_per_item"] = ours * 1e9 / items;
    state.counters["deque_ns_per_item"] = theirs * 1e9 / items;
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
}
BENCHMARK(BM_LockFreeQueueTwoThreads)
    ->Arg(64)
    ->Arg(1024)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
