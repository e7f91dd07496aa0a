// The data view model against the standard containers in one run: the
// index map's two look-ups among 100,000 rows (unordered_map and vector),
// sorting 100,000 rows by a text column through the client (std::
// stable_sort of the same strings with strcasecmp), the index map's own
// merge with a comparison that costs nothing (std::stable_sort of the
// same), and 10,000 cell redraws from four threads before a main-queue
// pass, which must reach the components as one "cellschanged".
#include "bench_ratio.h"
#include "bench_smoke.h"
#include "dataview/table/indexmap.h"
#include "tests/dataview/table/recording_component.h"

#include "core/classes/class_record.h"
#include "qor/class.h"
#include "qor/object.h"
#include "qor/scheduler.h"
#include "qor/symbol.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <strings.h>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

// Each comparison here times the index map or data view beside a standard container filled from
// the same row numbers, and hands both durations to a RatioTimer. Row numbers travel as
// pointer-sized integers made by row(), and text_of and by_rank turn them back into indices of
// g_texts and g_rank, so those arrays must be filled before a sort starts. Sorting changes its
// input, so the sort benchmarks build a new map or view on each pass, while the look-up benchmarks
// keep one map throughout. The redraw benchmark has no rival container and reports a count of
// notifications instead.
const intptr_t kRows = qor::bench::sized<intptr_t>(100000, 1000);
// The redraw requests of each thread before one main-queue pass.
const int kRedrawsPerThread = qor::bench::sized(2500, 25);

// Row 0 becomes the pointer value 1, so no row is a null reference. The value is only a number in
// disguise and must not be dereferenced; whoever turns it back into an index subtracts the 1.
void *row(intptr_t i) { return reinterpret_cast<void *>(i + 1); }

// Appends the rows in ascending order, the same order the baselines are filled in. The caller owns
// the map and releases it with object_free.
indexmap *filled_map() {
    indexmap *m = indexmap_new();
    for (intptr_t i = 0; i < kRows; ++i)
        indexmap_append(m, row(i));
    return m;
}

// Look-ups in a shuffled order, so neither side walks memory in sequence.
std::vector<intptr_t> shuffled() {
    std::vector<intptr_t> order(kRows);
    for (intptr_t i = 0; i < kRows; ++i)
        order[size_t(i)] = i;
    // The fixed seed makes repeated runs of one build visit the rows in the same order.
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    return order;
}

void BM_IndexMapPositionOfDatum(benchmark::State &state) {
    indexmap *m = filled_map();
    std::unordered_map<void *, qlong> baseline;
    for (intptr_t i = 0; i < kRows; ++i)
        baseline[row(i)] = i;
    const std::vector<intptr_t> order = shuffled();
    qor::bench::RatioTimer timer(state, double(kRows), "lookup", "unordered_map");
    for (auto _ : state) {
        qlong sum = 0;
        const double ours = qor::bench::seconds([&] {
            for (intptr_t i : order) {
                qlong index = 0;
                indexmap_indexfromdata(m, row(i), &index);
                // Summing the positions gives each look-up a visible result; together with
                // DoNotOptimize below, it stops the compiler from dropping either loop.
                sum += index;
            }
        });
        const double theirs = qor::bench::seconds([&] {
            // The result of find is dereferenced unchecked, which holds because the order contains
            // just the numbers 0 to kRows - 1, and each of them was inserted above.
            for (intptr_t i : order)
                sum += baseline.find(row(i))->second;
        });
        benchmark::DoNotOptimize(sum);
        timer.add(ours, theirs);
    }
    object_free(m);
}
BENCHMARK(BM_IndexMapPositionOfDatum)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The reverse direction: a position goes in and the stored pointer comes out. The pointers are
// added up as integers, so the row behind them is not touched on either side.
void BM_IndexMapDatumAtPosition(benchmark::State &state) {
    indexmap *m = filled_map();
    std::vector<void *> baseline;
    for (intptr_t i = 0; i < kRows; ++i)
        baseline.push_back(row(i));
    const std::vector<intptr_t> order = shuffled();
    qor::bench::RatioTimer timer(state, double(kRows), "lookup", "vector");
    for (auto _ : state) {
        uintptr_t sum = 0;
        const double ours = qor::bench::seconds([&] {
            for (intptr_t i : order)
                sum += reinterpret_cast<uintptr_t>(indexmap_datafromindex(m, i));
        });
        const double theirs = qor::bench::seconds([&] {
            for (intptr_t i : order)
                sum += reinterpret_cast<uintptr_t>(baseline[size_t(i)]);
        });
        benchmark::DoNotOptimize(sum);
        timer.add(ours, theirs);
    }
    object_free(m);
}
BENCHMARK(BM_IndexMapDatumAtPosition)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The text of row(i) is at index i. BM_DataViewSortByText fills this before a data view can ask
// the client for a cell.
std::vector<std::string> g_texts;

// Makes twelve-letter strings whose letters are upper or lower case at random, so an order that
// ignores case differs from plain byte order. The seed is fixed, so the texts repeat from run to
// run.
std::vector<std::string> random_texts() {
    std::mt19937 random(11);
    std::vector<std::string> out;
    for (intptr_t i = 0; i < kRows; ++i) {
        std::string t;
        for (int k = 0; k < 12; ++k)
            t += char((random() % 2 ? 'a' : 'A') + random() % 26);
        out.push_back(t);
    }
    return out;
}

struct TextClient {
    object ob;
};
// Answers for one cell: reference 1 reads g_texts[0], reference 2 reads g_texts[1]. snprintf cuts
// the text to maxlen bytes with its terminator, so a twelve-letter text needs 13 to arrive whole.
void text_of(TextClient *, symbol *, t_rowref r, char *text, qlong maxlen) {
    std::snprintf(text, size_t(maxlen), "%s",
                  g_texts[size_t(reinterpret_cast<intptr_t>(r) - 1)].c_str());
}

// The class is built and registered on the first call only, while each call allocates a new client
// that the caller must free.
object *text_client() {
    static qorclass *c = [] {
        qorclass *k =
            class_new("bench_dataview_client", nullptr, nullptr, sizeof(TextClient), nullptr, 0);
        class_addmethod(k, qor::as_method(text_of), "getcelltext", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return static_cast<object *>(object_alloc(c));
}

// Both sides sort the same strings, but the data view has to fetch its texts through text_of,
// whereas the baseline has them at hand in a vector.
void BM_DataViewSortByText(benchmark::State &state) {
    g_texts = random_texts();
    object *client = text_client();
    qor::bench::RatioTimer timer(state, double(kRows), "row", "stable_sort_strcasecmp");
    for (auto _ : state) {
        state.PauseTiming();
        t_jdataview *dv = jdataview_new();
        jdataview_setclient(dv, client);
        jdataview_addcolumn(dv, gensym("t"), nullptr);
        std::vector<t_rowref> rows;
        for (intptr_t i = 0; i < kRows; ++i)
            rows.push_back(row(i));
        jdataview_addrows(dv, kRows, rows.data());
        // A new copy for each pass, made outside the timed lambdas; sorting g_texts itself would
        // hand later passes sorted input and change the texts under the client.
        std::vector<std::string> copy = g_texts;
        state.ResumeTiming();
        const double ours = qor::bench::seconds([&] { jdataview_sort(dv, gensym("t"), 1); });
        const double theirs = qor::bench::seconds([&] {
            std::stable_sort(copy.begin(), copy.end(),
                             [](const std::string &a, const std::string &b) {
                                 return strcasecmp(a.c_str(), b.c_str()) < 0;
                             });
        });
        benchmark::DoNotOptimize(copy.data());
        timer.add(ours, theirs);
        state.PauseTiming();
        // Only the view goes here. The client serves the next pass too and is freed after the
        // loop, so it outlives the views that point to it.
        object_free(dv);
        state.ResumeTiming();
    }
    object_free(client);
}
// The iteration count is fixed because the library would otherwise choose it from the manual time
// alone, which leaves out the costly rebuilding of rows in each pass.
BENCHMARK(BM_DataViewSortByText)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(qor::bench::sized(3, 1));

// Ranks made beforehand: the comparison costs one array read each side.
std::vector<uint32_t> g_rank;
// Returns nonzero when a may stand before b, ties included: ranks 7 and 7 give 1. The lambda for
// std::stable_sort uses < instead, since that algorithm requires a strict ordering and must get
// false for a tie.
qlong by_rank(void *a, void *b) {
    return g_rank[size_t(reinterpret_cast<intptr_t>(a) - 1)] <=
           g_rank[size_t(reinterpret_cast<intptr_t>(b) - 1)];
}

void BM_IndexMapSortItself(benchmark::State &state) {
    std::mt19937 random(5);
    g_rank.resize(size_t(kRows));
    // Ranks run from 0 to 999, so with 100,000 rows about a hundred share each rank and ties are
    // frequent.
    for (auto &r : g_rank)
        r = uint32_t(random() % 1000);
    qor::bench::RatioTimer timer(state, double(kRows), "row", "stable_sort");
    for (auto _ : state) {
        state.PauseTiming();
        indexmap *m = filled_map();
        std::vector<void *> copy;
        for (intptr_t i = 0; i < kRows; ++i)
            copy.push_back(row(i));
        state.ResumeTiming();
        const double ours = qor::bench::seconds([&] { indexmap_sort(m, by_rank); });
        const double theirs = qor::bench::seconds([&] {
            std::stable_sort(copy.begin(), copy.end(), [](void *a, void *b) {
                return g_rank[size_t(reinterpret_cast<intptr_t>(a) - 1)] <
                       g_rank[size_t(reinterpret_cast<intptr_t>(b) - 1)];
            });
        });
        benchmark::DoNotOptimize(copy.data());
        timer.add(ours, theirs);
        state.PauseTiming();
        object_free(m);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_IndexMapSortItself)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(qor::bench::sized(5, 1));

// Each pass queues the requests, runs the main queue once and counts what the component heard. At
// full size that is 4 × 2,500 = 10,000 requests for the same cell, and a counter of 1 means they
// arrived as a single notification.
void BM_DataViewRedrawsFromFourThreads(benchmark::State &state) {
    qor::test::RecordingComponents components;
    t_jdataview *dv = jdataview_new();
    qor::test::RecordingComponent *c = qor::test::RecordingComponents::show(dv);
    jdataview_addrow(dv, row(0));
    qlong passes = 0, heard = 0;
    for (auto _ : state) {
        // Discards what was recorded before this pass, so that the count below covers this pass
        // alone.
        c->take();
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([dv] {
                for (int k = 0; k < kRedrawsPerThread; ++k)
                    jdataview_redrawcell(dv, gensym("t"), row(0));
            });
        // All threads must finish before the queue is run; a request made during or after
        // sched_dequeue could spill into another notification or the next pass.
        for (auto &th : threads)
            th.join();
        sched_dequeue();
        passes++;
        for (const std::string &n : c->take())
            heard += n == "cellschanged";
    }
    state.counters["cellschanged_per_pass"] = passes ? double(heard) / double(passes) : 0;
    object_free(dv);
}
// Without manual time, the measured span is the whole loop body, thread start and join included.
BENCHMARK(BM_DataViewRedrawsFromFourThreads)->Unit(benchmark::kMillisecond);

} // namespace
