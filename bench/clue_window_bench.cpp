// The clue window's writes against the comment boxes alone in one run:
// 10,000 hints of 40 bytes written with the window open (the texts kept,
// the background chosen, both boxes set, the listeners told, the text laid
// out below the headline) to two jbox_settext calls on the window's own two
// comment boxes, shown as they are.
#include "bench/bench_patcher.h"
#include "bench_ratio.h"
#include "bench_smoke.h"

#include "boxes/base/jbox_rects.h"
#include "objects/objects_entries.h"
#include "patcher/patchers/patcher_object.h"
#include "patcherview/view/patcherview_object.h"
#include "windows/clue/clue_window.h"
#include "windows/wind/jwind.h"

#include "qor/object.h"
#include "qor/scheduler.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

const size_t kWrites = qor::bench::sized<size_t>(10000, 100);

// Texts of 40 bytes, a few apart, as a pointer moving over boxes writes.
std::vector<std::string> texts(char tag) {
    std::vector<std::string> out;
    for (int i = 0; i < 16; ++i) {
        std::string t = std::string("hint ") + tag + " " + std::to_string(i) + " about the box";
        t.resize(40, '.');
        out.push_back(t);
    }
    return out;
}

void BM_ClueWindowWrite(benchmark::State &state) {
    juce::ScopedJuceInitialiser_GUI ui;
    jpatcher_initclass();
    jwind_initclass();
    patcherview_initclass();
    objects_initclasses();
    jclue_show();
    sched_dequeue();
    t_jclue *clue = qor::jclue_instance();
    jbox *a = clue ? reinterpret_cast<jbox *>(clue->c_headbox) : nullptr;
    jbox *b = clue ? reinterpret_cast<jbox *>(clue->c_textbox) : nullptr;
    if (!clue || !clue->c_view || !a || !b) {
        state.SkipWithError("no clue window or comment boxes");
        return;
    }
    const std::vector<std::string> heads = texts('h'), bodies = texts('t');
    qor::bench::RatioTimer timer(state, double(kWrites), "write", "settext");
    for (auto _ : state) {
        const double ours = qor::bench::seconds([&] {
            for (size_t i = 0; i < kWrites; ++i)
                jclue_writetext(0, heads[i % 16].c_str(), bodies[i % 16].c_str());
        });
        const double theirs = qor::bench::seconds([&] {
            for (size_t i = 0; i < kWrites; ++i) {
                jbox_settext(a, heads[i % 16].c_str());
                jbox_settext(b, bodies[i % 16].c_str());
            }
        });
        timer.add(ours, theirs);
    }
    jclue_shutdown(nullptr);
}
BENCHMARK(BM_ClueWindowWrite)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
