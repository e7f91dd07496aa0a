// The results list painting its last screen: 100,000 rows against 100 in
// the same run, at most twice as long. Every painted row is asked of the
// controller, so the figure holds only while a row costs the same
// whatever the list's length.
#include "bench/bench_ratio.h"
#include "bench/bench_smoke.h"
#include "bench/bench_view.h"
#include "browser/results/results_test_controller.h"
#include "support/object_box.h"

#include "browser/browser_entries.h"
#include "browser/results/results_component.h"
#include "browser/results/results_record.h"

#include "qor/object.h"
#include "qor/symbol.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

double last_screen_seconds(ResultsComponent &c, qor::test::ResultsTestController *controller, qlong rows) {
    controller->count = rows;
    juce::ListBox &list = c.getListBox();
    list.updateContent();
    list.scrollToEnsureRowIsOnscreen(int(rows - 1));
    juce::Image image(juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    return qor::bench::seconds([&] {
        juce::Graphics g(image);
        c.paintEntireComponent(g, false);
    });
}

void BM_ResultsLastScreen100kVs100(benchmark::State &state) {
    qor::bench::ViewScene scene;
    scene.patcher = qor::bench::new_patcher();
    results_initclass();
    auto *box = reinterpret_cast<t_results *>(
        scene.patcher ? qor::test::make_class_box(scene.patcher, "results") : nullptr);
    if (!box) {
        state.SkipWithError("no results box");
        return;
    }
    auto *controller = qor::test::results_test_controller("results_bench_controller", "results");
    box->controller = &controller->ob;
    auto list = std::make_unique<ResultsComponent>(box);
    list->setSize(300, 22 * 20);
    const qlong many = qor::bench::sized(100000, 1000);
    qor::bench::RatioTimer pair(state, 1, "screen", "hundred_rows");
    for (auto _ : state) {
        const double large = last_screen_seconds(*list, controller, many);
        const double small = last_screen_seconds(*list, controller, 100);
        pair.add(large, small);
    }
    list.reset();
    box->controller = nullptr;
    gensym("results_bench_controller")->thing = nullptr;
    object_free(controller);
}
BENCHMARK(BM_ResultsLastScreen100kVs100)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
