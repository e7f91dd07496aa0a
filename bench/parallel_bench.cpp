// Work off the calling thread. An execution of 8 idle pool workers against
// creating and joining 8 std::threads ("ratio" is pool time over thread
// time; threads_after_first counts slot threads started after the first
// execution); a 1,000-node layered graph of ~20 us nodes run by the
// parallel iterator on 4 workers against a serial run in dependency order
// ("speedup", beside "split_threads_speedup": the same work cut in four
// fixed shares on four plain threads, what the machine allows at the time);
// and the delay from a background request to its task's start.
#include "bench_ratio.h"
#include "runtime/workers/parallel_pool.h"

#include "qor/backgroundtask.h"
#include "qor/multigraph.h"
#include "qor/object.h"
#include "qor/sysparallel.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

void idle(sysparallel_worker *) {}

void BM_PoolExecutionAgainstThreads(benchmark::State &state) {
    constexpr int workers = 8;
    sysparallel_task *t = sysparallel_task_new(nullptr, idle, workers);
    sysparallel_task_execute(t); // the slot threads start here, once
    const uint64_t started = qor::parallel_pool_threads_started();
    qor::bench::RatioTimer ratio(state, 1, "execution", "threads");
    for (auto _ : state) {
        const double ours = qor::bench::seconds([&] { sysparallel_task_execute(t); });
        const double theirs = qor::bench::seconds([] {
            std::vector<std::thread> ts;
            for (int i = 0; i < workers; ++i)
                ts.emplace_back([] {});
            for (std::thread &th : ts)
                th.join();
        });
        ratio.add(ours, theirs);
    }
    state.counters["threads_after_first"] =
        static_cast<double>(qor::parallel_pool_threads_started() - started);
    sysparallel_task_free(t);
}
BENCHMARK(BM_PoolExecutionAgainstThreads)->UseManualTime();

// About 20 us of arithmetic the compiler cannot drop.
void node_work(multinode *n) {
    const auto until = Clock::now() + std::chrono::microseconds(20);
    uint64_t x = reinterpret_cast<uintptr_t>(n);
    while (Clock::now() < until)
        for (int i = 0; i < 64; ++i)
            x = x * 6364136223846793005ULL + 1442695040888963407ULL;
    benchmark::DoNotOptimize(x);
}

void run_node(sysparallel_worker *, multinode *n, void *) { node_work(n); }

// 20 layers of 50 nodes; each node feeds three of the next layer.
multigraph *layered_graph() {
    constexpr int layers = 20, width = 50;
    multigraph *g = multigraph_new(nullptr, 0);
    std::vector<multinode *> nodes;
    for (int i = 0; i < layers * width; ++i) {
        nodes.push_back(multinode_new(1, 1, nullptr, 0));
        multigraph_add(g, nodes.back());
    }
    std::mt19937 rng(7);
    for (int l = 0; l + 1 < layers; ++l)
        for (int i = 0; i < width; ++i)
            for (int k = 0; k < 3; ++k)
                multigraph_connect(g, nodes[l * width + i], 0,
                                   nodes[(l + 1) * width + static_cast<int>(rng() % width)], 0,
                                   nullptr, 0);
    return g;
}

void BM_GraphParallelIteratorAgainstSerial(benchmark::State &state) {
    multigraph *g = layered_graph();
    linklist *order = multigraph_dependency_chain(g, nullptr);
    multigraph_scheduler *s = multigraph_scheduler_new(g);
    multigraph_parallel_iterator *it = multigraph_parallel_iterator_new(s, nullptr, run_node, 4, 0);
    double parallel = 0, serial = 0, split = 0;
    std::vector<multinode *> all;
    for (linklist_element *e = order->l_head; e; e = e->next)
        all.push_back(static_cast<multinode *>(e->item));
    for (auto _ : state) {
        const double ours = qor::bench::seconds([&] {
            multigraph_parallel_iterator_execute(it);
            multigraph_scheduler_complete(s);
        });
        serial += qor::bench::seconds([&] {
            for (linklist_element *e = order->l_head; e; e = e->next)
                node_work(static_cast<multinode *>(e->item));
        });
        // What this machine gives four threads now: the same work split in
        // four fixed shares, no graph, no order.
        split += qor::bench::seconds([&] {
            std::vector<std::thread> ts;
            for (size_t q = 0; q < 4; ++q)
                ts.emplace_back([&, q] {
                    for (size_t i = q; i < all.size(); i += 4)
                        node_work(all[i]);
                });
            for (std::thread &th : ts)
                th.join();
        });
        parallel += ours;
        state.SetIterationTime(ours);
    }
    state.counters["speedup"] = parallel > 0 ? serial / parallel : 0;
    state.counters["split_threads_speedup"] = split > 0 ? serial / split : 0;
    state.counters["processors"] = static_cast<double>(sysparallel_processorcount());
    multigraph_parallel_iterator_free(it);
    object_free(s);
    object_free(order);
    object_free(g);
}
BENCHMARK(BM_GraphParallelIteratorAgainstSerial)->UseManualTime()->Unit(benchmark::kMillisecond);

struct Stamp {
    Clock::time_point queued, began;
};

void stamp_start(void *, void *arg, backgroundtask *) {
    static_cast<Stamp *>(arg)->began = Clock::now();
}

void BM_BackgroundTaskStartLatency(benchmark::State &state) {
    constexpr int requests = 200;
    std::vector<double> delays;
    for (auto _ : state) {
        std::vector<Stamp> stamps(requests);
        for (Stamp &s : stamps) {
            backgroundtask *r = nullptr;
            s.queued = Clock::now();
            backgroundtask_execute(nullptr, &s, stamp_start, nullptr, &r, nullptr);
            backgroundtask_join(r); // one at a time: the delay of an idle service
        }
        for (const Stamp &s : stamps)
            delays.push_back(std::chrono::duration<double, std::micro>(s.began - s.queued).count());
    }
    std::sort(delays.begin(), delays.end());
    if (!delays.empty()) {
        state.counters["median_us"] = delays[delays.size() / 2];
        state.counters["p99_us"] = delays[delays.size() * 99 / 100];
    }
}
BENCHMARK(BM_BackgroundTaskStartLatency);

} // namespace
