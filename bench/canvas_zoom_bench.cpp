// A zoom change over a canvas of 2,000 zoomable components, each placed
// from its canvas rectangle by one walk of the tree, against setting the
// same 2,000 bounds directly from a list computed beforehand. The walks
// per change are counted: every component asks its rectangle once.
#include "patcherview/components/zoom_controller.h"
#include "patcherview/components/zoomable_component.h"

#include "bench/bench_ratio.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace {

constexpr int kComponents = 2000;

long g_asked = 0;

class BenchRect : public ZoomableComponent {
public:
    BenchRect(ZoomController *zc, int i) : ZoomableComponent(zc), i_(i) {}
    void getBoundsCanvasRelative(double &x, double &y, double &w, double &h) override {
        g_asked++;
        x = (i_ % 50) * 40.0;
        y = (i_ / 50) * 30.0;
        w = 35;
        h = 20;
    }

private:
    int i_;
};

struct ZoomCanvas {
    juce::ScopedJuceInitialiser_GUI ui;
    juce::Component root, world, layer;
    ZoomController zc{&root, &world};
    std::vector<std::unique_ptr<BenchRect>> rects;

    ZoomCanvas() {
        root.setBounds(0, 0, 800, 600);
        root.addChildComponent(world);
        world.setBounds(-32768, -32768, 65536, 65536);
        world.addChildComponent(layer);
        layer.setBounds(world.getLocalBounds());
        for (int i = 0; i < kComponents; i++) {
            rects.push_back(std::make_unique<BenchRect>(&zc, i));
            layer.addChildComponent(*rects.back());
        }
    }
};

void BM_ZoomChangeVsDirectBounds(benchmark::State &state) {
    ZoomCanvas c;
    // The bounds of both zooms, for the baseline.
    std::vector<juce::Rectangle<int>> at[2];
    const double zooms[2] = {2.0, 1.0};
    for (int z = 0; z < 2; z++) {
        c.zc.ZoomTo(zooms[z]);
        for (auto &r : c.rects)
            at[z].push_back(r->getBounds());
    }
    qor::bench::RatioTimer pair(state, double(kComponents), "component", "direct_bounds");
    long changes = 0;
    g_asked = 0;
    int z = 0;
    for (auto _ : state) {
        const double ours = qor::bench::seconds([&] { c.zc.ZoomTo(zooms[z]); });
        const double theirs = qor::bench::seconds([&] {
            for (size_t i = 0; i < c.rects.size(); i++)
                c.rects[i]->setBounds(at[z][i]);
        });
        pair.add(ours, theirs);
        changes++;
        z = 1 - z;
    }
    state.counters["walks_per_change"] = double(g_asked) / double(kComponents) / double(changes);
}
BENCHMARK(BM_ZoomChangeVsDirectBounds)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
