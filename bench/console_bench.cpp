// The console: posting from four threads against pushing the same texts
// into a mutex-guarded deque of strings; the longest drain pass of a flood
// against one 128-row chunk; painting the last screen of a long console
// against a short one. "ratio" is ours over the baseline in each.
#include "bench/bench_ratio.h"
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

constexpr int kThreads = 4, kRowsPerThread = 2000;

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
// takes one chunk; the longest pass against the mean chunk.
void BM_ConsoleFloodPasses(benchmark::State &state) {
    qorwindow *x = console();
    double longest = 0, total = 0;
    long passes = 0;
    for (auto _ : state) {
        for (int posted = 0; posted < 200000; posted += 9000) {
            for (int i = 0; i < 9000; ++i)
                object_poststring(nullptr, 0, 7, "flood");
            while (x->state->queue->waiting() > 0) {
                const double t = qor::bench::seconds([&] { qorwindow_qfn(x); });
                longest = std::max(longest, t);
                total += t;
                ++passes;
            }
            qorwindow_clear(x);
        }
        state.SetIterationTime(total);
    }
    state.counters["longest_pass_ms"] = longest * 1e3;
    state.counters["chunk_ms"] = total * 1e3 / static_cast<double>(passes);
    state.counters["ratio"] = longest / (total / static_cast<double>(passes));
}
BENCHMARK(BM_ConsoleFloodPasses)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The last screen of a console of `rows` rows, painted once.
double paint_last_screen(qorwindow *x, int rows) {
    for (int i = 0; i < rows; ++i) {
        object_poststring(nullptr, i % 3 == 0 ? 1 : 0, 7, "a console row that says what happened");
        if (x->state->queue->waiting() > 9000)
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
        const double longer = paint_last_screen(x, 100000);
        const double shorter = paint_last_screen(x, 1000);
        timer.add(longer, shorter);
    }
}
BENCHMARK(BM_ConsolePaintLastScreen)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
