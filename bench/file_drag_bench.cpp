// A file drag of 1,000 paths passing over 20 drop targets: the first
// target builds the drag's items, every later one finds them by the
// drag's key. "ratio" is the time per later target against the first
// (well below 1: the later ones only hash the paths); "builds" counts how
// often items were made per drag (1).
#include "patcherview/dragdrop/drag_recipient.h"
#include "patcherview/dragdrop/jdrag_record.h"

#include "core/classes/class_record.h"
#include "qor/class.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include "bench/bench_ratio.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

qlong accepts(object *, _jdrag *d, object *) {
    jdrag_add_iterated(d, nullptr, gensym("drop"), "Drop %s", nullptr);
    return 1;
}

object *drop_receiver() {
    static object *r = [] {
        qorclass *c = class_new("file_drag_bench_receiver", nullptr, nullptr, sizeof(object),
                                nullptr, 0);
        class_addmethod(c, qor::as_method(accepts), "acceptsdrag", ATOM_CANT, 0);
        class_register(gensym("nobox"), c);
        return static_cast<object *>(object_alloc(c));
    }();
    return r;
}

struct Target : DragRecipient {
    Target() : DragRecipient(nullptr) {}
    object *getDragReceiver() override { return drop_receiver(); }
    object *getDragReference() override { return nullptr; }
};

void BM_FileDragOverTwentyTargets(benchmark::State &state) {
    jdrag_initclass();
    juce::StringArray paths;
    for (int i = 0; i < 1000; i++)
        paths.add("/nowhere/drag bench/file " + juce::String(i) + ".zzz");
    std::vector<std::unique_ptr<Target>> targets;
    for (int i = 0; i < 20; i++)
        targets.push_back(std::make_unique<Target>());
    qor::bench::RatioTimer timer(state, 1, "target", "first");
    double builds = 0, drags = 0;
    for (auto _ : state) {
        jdrag_new(); // a new drag: the first target builds its items
        object *first_item = nullptr;
        const double first = qor::bench::seconds([&] {
            targets[0]->isInterestedInFileDrag(paths);
            first_item = jdrag_getobject(qor::jdrag_shared(), 0);
        });
        if (jdrag_itemcount(qor::jdrag_shared()) != paths.size()) {
            state.SkipWithError("the first target did not build the drag's items");
            break;
        }
        builds += 1;
        const double rest = qor::bench::seconds([&] {
            for (size_t i = 1; i < targets.size(); i++) {
                targets[i]->isInterestedInFileDrag(paths);
                if (jdrag_getobject(qor::jdrag_shared(), 0) != first_item)
                    builds += 1;
            }
        });
        drags += 1;
        timer.add(rest / double(targets.size() - 1), first);
    }
    state.counters["builds"] = drags ? builds / drags : 0;
    jdrag_new();
}
BENCHMARK(BM_FileDragOverTwentyTargets)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
