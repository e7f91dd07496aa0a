// A drawing context around the graphics object a box's paint call lends,
// made and destroyed once per box paint, against filling one 20 x 20 rect
// with the UI library directly on the same image. "ratio" is one context
// over one rect (the target is 2 or less).
#include "graphics/context/context_create.h"

#include "bench/bench_ratio.h"

#include <benchmark/benchmark.h>

namespace {

void BM_ContextAroundLentGraphicsVsFillRect(benchmark::State &state) {
    juce::Image image(juce::Image::ARGB, 200, 200, true);
    juce::Graphics lent(image);
    const auto base = juce::AffineTransform::scale(2).translated(7, 7);
    constexpr int rounds = 1000;
    qor::bench::RatioTimer pair(state, rounds, "paint", "fill_rect");
    for (auto _ : state) {
        const double ours = qor::bench::seconds([&] {
            for (int i = 0; i < rounds; i++) {
                t_jgraphics *g = jgraphics_create_internal(&lent, base, 34, 34);
                benchmark::DoNotOptimize(g);
                jgraphics_destroy(g);
            }
        });
        const double theirs = qor::bench::seconds([&] {
            for (int i = 0; i < rounds; i++)
                lent.fillRect(i % 180, 10, 20, 20);
        });
        pair.add(ours, theirs);
    }
}
BENCHMARK(BM_ContextAroundLentGraphicsVsFillRect)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
