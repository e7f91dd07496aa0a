// The console: posting from four threads against pushing the same texts
// into a mutex-guarded deque of strings; the longest drain pass of a flood
// against one 128-row chunk; painting the last screen of a long console
// against a short one. "ratio" is ours over the baseline in each.
#include "bench/bench_ratio.h"
#include "bench/bench_smoke.h"
#include "dataview/console/event_viewer_component.h"
#include "dataview/console/qor_window_event_viewer_model.h"
#include "dataview/console/qorwindow.h"
#include "support/boot.h"
#include "qor/post.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kThreads = 4;
const int kRowsPerThread = qor::bench::sized(2000, 50);

// Posts made before a drain: fewer than the queue holds (10,000 at least).
const int kBatch = qor::bench::sized(9000, 300);

qorwindow *console() {
    qor::test::boot();
    qorwindow_initclass();
    return qorwindow_get();
}

void drain(qorwindow *x) {
    while (x->state->queue->waiting() > 0)
        qorwindow_qfn(x);
    qorwindow_clear(x);
}

template <class F> void on_threads(F &&post) {
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&post] {
            for (int i = 0; i < kRowsPerThread; ++i)
                post("a line of console text of ordinary length");
        });
    for (auto &thread : threads)
        thread.join();
}

void BM_ConsolePostFourThreads(benchmark::State &state) {
    qorwindow *x = console();
    qor::bench::RatioTimer timer(state, kThreads * kRowsPerThread, "post", "deque");
    for (auto _ : state) {
        const double ours = qor::bench::seconds(
            [] { on_threads([](const char *text) { object_poststring(nullptr, 0, 7, text); }); });
        drain(x);
        std::mutex lock;
        std::deque<std::string> lines;
        const double theirs = qor::bench::seconds([&] {
            on_threads([&](const char *text) {
                std::lock_guard<std::mutex> hold(lock);
                lines.emplace_back(text);
            });
        });
        timer.add(ours, theirs);
    }
}
BENCHMARK(BM_ConsolePostFourThreads)->UseManualTime()->Unit(benchmark::kMillisecond);

// A flood of 200,000 posts drained as the main thread would: each pass
// takes one chunk; the longest pass against the median full chunk, both in
// the main thread's processor time (wall time would mostly measure being
// preempted on a busy machine). The flood runs several times and each pass
// keeps its shortest time: the passes line up from run to run, so a cost
// the drain really has shows in every run, while an interrupt or a cache
// emptied by another process hits one pass of one run only.
const int kFloodRuns = qor::bench::sized(7, 2), kFlood = qor::bench::sized(200000, 1500);

// `wall`: each pass in wall time rather than the thread's processor time.
std::vector<double> flood_passes(qorwindow *x, long chunk, std::vector<bool> &whole,
                                 bool wall = false) {
    std::vector<double> passes;
    whole.clear();
    // The first batch warms the allocator and the row list and is not
    // counted: its passes fault in fresh pages once per process.
    for (int posted = -kBatch; posted < kFlood; posted += kBatch) {
        for (int i = 0; i < kBatch; ++i)
            object_poststring(nullptr, 0, 7, "flood");
        while (x->state->queue->waiting() > 0) {
            const bool full = x->state->queue->waiting() >= chunk;
            const double t = wall ? qor::bench::seconds([&] { qorwindow_qfn(x); })
                                  : qor::bench::thread_seconds([&] { qorwindow_qfn(x); });
            if (posted < 0)
                continue;
            passes.push_back(t);
            whole.push_back(full);
        }
        qorwindow_clear(x);
    }
    return passes;
}

void BM_ConsoleFloodPasses(benchmark::State &state) {
    qorwindow *x = console();
    const long chunk = qorwindow_getdequeuesize();
    std::vector<double> shortest;
    std::vector<bool> whole;
    for (auto _ : state) {
        double total = 0;
        for (int run = 0; run < kFloodRuns; ++run) {
            const std::vector<double> passes = flood_passes(x, chunk, whole);
            if (shortest.empty())
                shortest = passes;
            for (size_t i = 0; i < passes.size() && i < shortest.size(); ++i)
                shortest[i] = std::min(shortest[i], passes[i]);
            for (double t : passes)
                total += t;
        }
        state.SetIterationTime(total / kFloodRuns);
    }
    std::vector<double> full;
    double longest = 0;
    for (size_t i = 0; i < shortest.size(); ++i) {
        longest = std::max(longest, shortest[i]);
        if (i < whole.size() && whole[i])
            full.push_back(shortest[i]);
    }
    std::nth_element(full.begin(), full.begin() + static_cast<long>(full.size() / 2), full.end());
    const double median = full.empty() ? 0 : full[full.size() / 2];
    state.counters["longest_pass_ms"] = longest * 1e3;
    state.counters["chunk_ms"] = median * 1e3;
    state.counters["ratio"] = median > 0 ? longest / median : 0;
}
BENCHMARK(BM_ConsoleFloodPasses)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The same flood measured as the drain's goal was first set: one flood,
// each pass in wall time as it comes, the longest pass against the mean
// of all passes (the short last pass of each batch included). Beside the
// figure above it shows what one stall costs the main thread as a user
// would feel it, preemption and all.
void BM_ConsoleFloodLongestOverMeanPass(benchmark::State &state) {
    qorwindow *x = console();
    const long chunk = qorwindow_getdequeuesize();
    std::vector<bool> whole;
    double longest = 0, total = 0;
    size_t count = 0;
    for (auto _ : state) {
        const std::vector<double> passes = flood_passes(x, chunk, whole, true);
        double sum = 0;
        for (double t : passes) {
            longest = std::max(longest, t);
            sum += t;
        }
        total += sum;
        count += passes.size();
        state.SetIterationTime(sum);
    }
    const double mean = count ? total / double(count) : 0;
    state.counters["longest_pass_ms"] = longest * 1e3;
    state.counters["mean_pass_ms"] = mean * 1e3;
    state.counters["ratio"] = mean > 0 ? longest / mean : 0;
}
BENCHMARK(BM_ConsoleFloodLongestOverMeanPass)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The last screen of a console of `rows` rows, painted once.
double paint_last_screen(qorwindow *x, int rows) {
    for (int i = 0; i < rows; ++i) {
        object_poststring(nullptr, i % 3 == 0 ? 1 : 0, 7, "a console row that says what happened");
        if (x->state->queue->waiting() > kBatch)
            while (x->state->queue->waiting() > 0)
                qorwindow_qfn(x);
    }
    while (x->state->queue->waiting() > 0)
        qorwindow_qfn(x);
    qor::QorWindowEventViewerModel model(x, nullptr);
    qor::EventViewerComponent viewer(model);
    viewer.setBounds(0, 0, 500, 400);
    viewer.scrollToEnd(false);
    juce::Image image(juce::Image::ARGB, 500, 400, true);
    const double t = qor::bench::seconds([&] {
        juce::Graphics g(image);
        viewer.paintEntireComponent(g, false);
    });
    qorwindow_clear(x);
    return t;
}

void BM_ConsolePaintLastScreen(benchmark::State &state) {
    juce::ScopedJuceInitialiser_GUI toolkit;
    qorwindow *x = console();
    qor::bench::RatioTimer timer(state, 1, "screen", "short_console");
    for (auto _ : state) {
        const double longer = paint_last_screen(x, qor::bench::sized(100000, 1000));
        const double shorter = paint_last_screen(x, qor::bench::sized(1000, 100));
        timer.add(longer, shorter);
    }
}
BENCHMARK(BM_ConsolePaintLastScreen)
    ->UseManualTime()
    ->Iterations(qor::bench::sized(3, 1))
    ->Unit(benchmark::kMillisecond);

} // namespace
