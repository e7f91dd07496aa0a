// The tour overlay's paint with 20 holes against filling the same area
// once with its colour: the holes are cut from the clip region, so the
// fill that is left should cost little more than the plain one.
#include "bench/bench_view.h"
#include "bench_ratio.h"
#include "bench_smoke.h"

#include "docs/tours/tour_guide.h"
#include "docs/tours/tour_holder_component.h"

#include "qor/obex.h"
#include "qor/sysmem.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

const int kPaints = qor::bench::sized<int>(200, 4);

void BM_TourOverlayPaint(benchmark::State &state) {
    qor::bench::ViewScene scene;
    if (!scene.make_view()) {
        state.SkipWithError("no view");
        return;
    }
    tourguide_initclass();
    _tourguide *guide = qor::tourguide_new(gensym("no tour of the benchmark.qortour"));
    if (!guide) {
        state.SkipWithError("no guide");
        return;
    }
    guide->maskrects = linklist_new();
    linklist_flags(guide->maskrects, LINKLIST_RAWMEMORY);
    for (int i = 0; i < 20; ++i) {
        auto *r = static_cast<qrect *>(sysmem_newptr(sizeof(qrect)));
        // Scattered holes of fractional places, as masks over boxes give.
        *r = {20.5 + (i % 5) * 150.0, 30.25 + (i / 5) * 130.0, 60.0, 24.5};
        linklist_append(guide->maskrects, r);
    }
    object_obex_storeflags(scene.patcher, gensym("__tourguide__"), guide, 1);
    auto overlay = std::make_unique<TourHolderComponent>(scene.view);
    overlay->setGuide(guide);
    overlay->setBounds(0, 0, 800, 600);
    juce::Image image(juce::Image::ARGB, 800, 600, true);
    const juce::Colour colour = juce::Colours::black.withAlpha(0.4f);
    qor::bench::RatioTimer timer(state, double(kPaints), "paint", "fill");
    for (auto _ : state) {
        const double ours = qor::bench::seconds([&] {
            for (int i = 0; i < kPaints; ++i) {
                juce::Graphics g(image);
                overlay->paint(g);
            }
        });
        const double theirs = qor::bench::seconds([&] {
            for (int i = 0; i < kPaints; ++i) {
                juce::Graphics g(image);
                g.setColour(colour);
                g.fillAll();
            }
        });
        timer.add(ours, theirs);
    }
    overlay->setPatcherComponent(nullptr);
    overlay.reset();
    object_free(guide);
}
BENCHMARK(BM_TourOverlayPaint)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
