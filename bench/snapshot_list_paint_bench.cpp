// Painting the snapshot list of a patcher holding 1,000 snapshots,
// scrolled to its middle, against the same list of 10 snapshots, in one
// run: the rows on screen are read by index from the owner's list, so the
// ratio stays near 1 (at most 2).
#include "bench/bench_parameter_device.h"
#include "bench/bench_ratio.h"
#include "bench/bench_smoke.h"

#include "parameters/snapshots/snapshot_list_view_component.h"
#include "parameters/snapshots/snapshot_window.h"

#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

struct Device : qor::bench::ParameterDevice {
    explicit Device() : ParameterDevice(1, [](size_t) { return std::string("level"); }) {}
};

// The list's component over a patcher's snapshots, as a window shows it.
struct List {
    explicit List(int snapshots) {
        for (int i = 0; i < snapshots; i++)
            object_method_typed(device.patcher, gensym("addsnapshot"), 0, nullptr, nullptr);
        std::memset(&box, 0, sizeof box);
        box.refobject = device.patcher;
        box.selectedsnapshot = box.rowtoedit = box.draggedrow = box.insertionindex = -1;
        box.lastselectedrow = -1;
        component = std::make_unique<qor::SnapshotListViewComponent>(&box);
        component->setBounds(0, 0, 250, 600);
        component->updateList();
        qor::SnapshotListBox &list = component->getListBox();
        list.setVerticalPosition(0.5);
    }
    double paint() {
        return qor::bench::seconds([&] {
            juce::Image image(juce::Image::ARGB, 250, 600, true);
            juce::Graphics g(image);
            component->paintEntireComponent(g, true);
        });
    }
    Device device;
    t_snapshotlistview box;
    std::unique_ptr<qor::SnapshotListViewComponent> component;
};

void BM_SnapshotListPaint(benchmark::State &state) {
    juce::ScopedJuceInitialiser_GUI ui;
    {
        List large(qor::bench::sized(1000, 200)), small(10);
        if (large.component->getModel().snapshotCount() < 200)
            state.SkipWithError("the patcher took no snapshots");
        qor::bench::RatioTimer timer(state, 1, "paint", "ten_snapshots");
        large.paint();
        small.paint();
        for (auto _ : state)
            timer.add(large.paint(), small.paint());
    }
}
BENCHMARK(BM_SnapshotListPaint)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
