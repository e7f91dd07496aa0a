// The information of a snippet over all the boxes of a patcher without a
// view (classes, tags, description and the stock picture), for 2,000
// boxes against 1,000 in the same run: at most 2.2 times, as it is one
// walk of the boxes.
#include "bench/bench_box_class.h"
#include "bench/bench_patcher.h"
#include "bench/bench_smoke.h"

#include "browser/snippets/snippets.h"
#include "support/object_box.h"

#include "qor/dictionary.h"
#include "qor/geometry.h"
#include "qor/jbox.h"
#include "qor/object.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace {

// Seconds for the information of a patcher of n boxes.
double info_seconds(size_t n) {
    qor::bench::plain_box_class<JBOX_COLOR>("snippet_bench_box");
    object *p = qor::bench::new_patcher();
    for (size_t i = 0; i < n; i++) {
        object *box = qor::test::make_class_box(p, "snippet_bench_box");
        const qrect r{10.0 + double(i % 40) * 50, 10.0 + double(i / 40) * 30, 44, 22};
        if (box)
            jbox_set_patching_rect(box, &r);
    }
    // Once to warm the caches the building left cold, then timed: the
    // figure is of the walk, not of the memory the boxes were made in.
    dictionary *info = dictionary_new();
    jpatcher_getsnippetinfo(p, nullptr, info, 0, nullptr);
    constexpr int kRuns = 5;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRuns; i++)
        jpatcher_getsnippetinfo(p, nullptr, info, 0, nullptr);
    const double t =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kRuns;
    object_free(info);
    object_free(p);
    return t;
}

void BM_SnippetInfoBoxes(benchmark::State &state) {
    qor::snippets::stock_image(); // made once, outside the timing
    qor::bench::doubling_ratio(state, size_t(qor::bench::sized(1000, 20)), info_seconds);
}
BENCHMARK(BM_SnippetInfoBoxes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(qor::bench::sized(10, 1));

} // namespace
