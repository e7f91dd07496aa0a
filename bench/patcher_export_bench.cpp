// Exporting a document of 1,000 object boxes at 144 dots per inch: the
// view's whole export (the zoom changed and put back, the picture of the
// boxes' span, the PNG with its resolution written to a file and renamed
// into place) against what the UI library alone does for the same
// picture: a snapshot of the same canvas at scale 2 and its PNG encoding
// in memory. "ratio" is ours over theirs per export.
#include "bench/bench_view.h"
#include "bench/bench_ratio.h"
#include "bench/bench_smoke.h"

#include "patcherview/canvas/patcher_component.h"
#include "patcherview/canvas/patcher_content_component.h"
#include "patcherview/view/patcherview_export.h"
#include "patcherview/view/patcherview_object.h"
#include "patcher/geometry/patcher_geometry.h"
#include "support/object_box.h"

#include "qor/geometry.h"
#include "qor/jbox.h"
#include "qor/object.h"
#include "qor/patcher.h"
#include "qor/patcherview.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

const int kColumns = qor::bench::sized(40, 5), kBoxes = qor::bench::sized(1000, 15);

// kColumns columns of object boxes: 40 of 25, or 5 of 3 in the smoke run.
struct Document : qor::bench::ViewScene {
    bool build() {
        if (!make_view())
            return false;
        canvas->setSize(800, 600);
        for (int i = 0; i < kBoxes; i++) {
            object *box = qor::test::make_object_box(patcher, "t b b");
            if (!box)
                return false;
            const qrect r{10.0 + (i % kColumns) * 50, 10.0 + (i / kColumns) * 30, 44, 22};
            jbox_set_patching_rect(box, &r);
        }
        return true;
    }
};

void BM_ExportAt144DpiVsSnapshotAndEncode(benchmark::State &state) {
    Document d;
    if (!d.build()) {
        state.SkipWithError("the document could not be built");
        return;
    }
    const std::string file =
        (juce::File::getSpecialLocation(juce::File::tempDirectory)
             .getChildFile("qor_export_bench_" + juce::String(int(getpid())) + ".png"))
            .getFullPathName()
            .toStdString();
    qrect span{};
    jpatcher_boxspan(d.patcher, d.view, 0, nullptr, &span);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    juce::Component *content = d.canvas->getContentComponent();
    d.canvas->canvasToComponentPosition(content, span.x, span.y, x0, y0);
    d.canvas->canvasToComponentPosition(content, span.x + span.width, span.y + span.height, x1, y1);
    const auto area = juce::Rectangle<int>::leftTopRightBottom(x0, y0, x1, y1);

    qor::bench::RatioTimer pair(state, 1.0, "export", "snapshot_png");
    size_t bytes = 0;
    for (auto _ : state) {
        const double ours = qor::bench::seconds([&] {
            if (patcherview_doexportimage(d.view, file.c_str(), 144, nullptr) != QERR_NONE)
                state.SkipWithError("export failed");
        });
        const double theirs = qor::bench::seconds([&] {
            const juce::Image image = content->createComponentSnapshot(area, true, 2.0f);
            juce::MemoryOutputStream out;
            juce::PNGImageFormat().writeImageToStream(image, out);
            bytes = out.getDataSize();
        });
        pair.add(ours, theirs);
    }
    state.counters["png_bytes"] = double(bytes);
    std::remove(file.c_str());
}
BENCHMARK(BM_ExportAt144DpiVsSnapshotAndEncode)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(qor::bench::sized(5, 1));

} // namespace
