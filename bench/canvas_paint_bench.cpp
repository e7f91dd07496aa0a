// Painting the background of an unlocked canvas against filling the same
// area with one colour through the UI library, in one run. "ratio" is ours
// over theirs per paint: 100 paints of a 1,920 x 1,080 view with a 15-unit
// grid (editing colour, device area and the grid from its cached tile)
// against 100 fillAll calls on the same image. The grid tile must be
// built once for the whole run; a second build fails the benchmark.
#include "bench/bench_patcher.h"
#include "bench/bench_ratio.h"
#include "bench/bench_smoke.h"

#include "patcherview/canvas/patcher_component.h"
#include "patcherview/canvas/patcher_content_component.h"
#include "patcherview/view/patcherview_object.h"

#include "qor/patcher.h"
#include "qor/patcherview.h"

#include <benchmark/benchmark.h>

namespace {

const int WIDTH = qor::bench::sized(1920, 300), HEIGHT = qor::bench::sized(1080, 200),
          PAINTS = qor::bench::sized(100, 3);

void BM_CanvasPaintVsFill(benchmark::State &state) {
    object *p = qor::bench::new_patcher();
    jpatcher_set_gridsize(p, 15, 15);
    patcherview_initclass();
    object *v = qor::patcherview_make(p, nullptr, 1);
    if (!v) {
        state.SkipWithError("no view");
        object_free(p);
        return;
    }
    patcherview_set_locked(v, 0);
    PatcherComponent *canvas = reinterpret_cast<patcherview *>(v)->v_component;
    canvas->setBounds(0, 0, WIDTH, HEIGHT);
    PatcherContentComponent *content = canvas->getContentComponent();
    juce::Image target(juce::Image::ARGB, WIDTH, HEIGHT, true);
    const juce::Colour fill = juce::Colour::fromFloatRGBA(0.8f, 0.8f, 0.8f, 1.0f);
    {
        qor::bench::RatioTimer pair(state, PAINTS, "paint", "fill_all");
        for (auto _ : state) {
            const double ours = qor::bench::seconds([&] {
                for (int i = 0; i < PAINTS; i++) {
                    juce::Graphics g(target);
                    content->paintEntireComponent(g, true);
                }
            });
            const double theirs = qor::bench::seconds([&] {
                for (int i = 0; i < PAINTS; i++) {
                    juce::Graphics g(target);
                    g.fillAll(fill);
                }
            });
            pair.add(ours, theirs);
        }
    }
    state.counters["tiles_built"] = content->gridTilesMade();
    if (content->gridTilesMade() != 1)
        state.SkipWithError("the grid tile was not built exactly once");
    object_free(v);
    object_free(p);
}
BENCHMARK(BM_CanvasPaintVsFill)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
