// Painting through a drawing context against the UI library painting the
// same image directly, in one run. "ratio" is ours over theirs per item:
// - fast rects: jgraphics_rectangle_fill_fast against Graphics::fillRect
//   of 10,000 20 x 20 rects (target 1.15 or less);
// - paths: a 100-segment path built with move_to and line_to and stroked
//   at width 1, against the same toolkit path stroked directly (1.3);
// - colour fills: set_source_rgba with a new colour, rectangle and fill,
//   against setColour and fillRect (2).
#include "graphics/context/context_record.h"
#include "graphics/paint/paint.h"
#include "graphics/surface/image_surface.h"

#include "qor/jgraphics.h"

#include "bench/bench_ratio.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int SIDE = 400;

// A context and the toolkit's own graphics object on one image.
struct SameImage {
    t_jsurface *surface = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, SIDE, SIDE);
    t_jgraphics *g = jgraphics_create(surface);
    juce::Image image = jgraphics_image_from_surface(surface);
    juce::Graphics direct{image};
    ~SameImage() {
        jgraphics_destroy(g);
        jgraphics_surface_destroy(surface);
    }
};

int spot(int i, int step) { return (i * step) % (SIDE - 20); }

void BM_RectangleFillFastVsFillRect(benchmark::State &state) {
    SameImage on;
    constexpr int rects = 10000;
    jgraphics_set_source_rgba(on.g, 0.2, 0.4, 0.6, 1);
    on.direct.setColour(juce::Colour::fromFloatRGBA(0.2f, 0.4f, 0.6f, 1));
    qor::bench::RatioTimer pair(state, rects, "rect", "fill_rect");
    for (auto _ : state) {
        const double ours = qor::bench::seconds([&] {
            for (int i = 0; i < rects; i++)
                jgraphics_rectangle_fill_fast(on.g, spot(i, 7), spot(i, 13), 20, 20);
        });
        const double theirs = qor::bench::seconds([&] {
            for (int i = 0; i < rects; i++)
                on.direct.fillRect(spot(i, 7), spot(i, 13), 20, 20);
        });
        pair.add(ours, theirs);
    }
}
BENCHMARK(BM_RectangleFillFastVsFillRect)->UseManualTime()->Unit(benchmark::kMillisecond);

juce::Point<float> vertex(int i) {
    return {float(20 + (i * 37) % 360), float(20 + (i * 53) % 360)};
}

void BM_PathStrokeVsJucePath(benchmark::State &state) {
    SameImage on;
    constexpr int segments = 100;
    juce::Path path;
    path.startNewSubPath(vertex(0));
    for (int i = 1; i <= segments; i++)
        path.lineTo(vertex(i));
    const juce::PathStrokeType width_1(1.0f);
    qor::bench::RatioTimer pair(state, 1, "path", "juce_path");
    for (auto _ : state) {
        const double ours = qor::bench::seconds([&] {
            jgraphics_move_to(on.g, vertex(0).x, vertex(0).y);
            for (int i = 1; i <= segments; i++)
                jgraphics_line_to(on.g, vertex(i).x, vertex(i).y);
            jgraphics_stroke(on.g);
        });
        const double theirs = qor::bench::seconds([&] { on.direct.strokePath(path, width_1); });
        pair.add(ours, theirs);
    }
}
BENCHMARK(BM_PathStrokeVsJucePath)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_SourceRectFillVsSetColourFillRect(benchmark::State &state) {
    SameImage on;
    constexpr int rects = 1000;
    qor::bench::RatioTimer pair(state, rects, "fill", "set_colour_fill_rect");
    for (auto _ : state) {
        const double ours = qor::bench::seconds([&] {
            for (int i = 0; i < rects; i++) {
                jgraphics_set_source_rgba(on.g, (i & 255) / 255.0, 0.5, 0.25, 1);
                jgraphics_rectangle(on.g, spot(i, 7), spot(i, 13), 20, 20);
                jgraphics_fill(on.g);
            }
        });
        const double theirs = qor::bench::seconds([&] {
            for (int i = 0; i < rects; i++) {
                on.direct.setColour(
                    juce::Colour::fromFloatRGBA(float(i & 255) / 255, 0.5f, 0.25f, 1));
                on.direct.fillRect(spot(i, 7), spot(i, 13), 20, 20);
            }
        });
        pair.add(ours, theirs);
    }
}
BENCHMARK(BM_SourceRectFillVsSetColourFillRect)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
