// One key press delivered to 100 "key" objects, each of whose four
// outlets reaches a sink, against 400 direct outlet_int calls on outlets
// joined to the same kind of sink, in the same run. The requirement is a
// ratio of at most 1.5: the shared outlets must cost little more than the
// sends themselves.
// Reported: nanoseconds per key press and the ratio to the baseline.
#include "bench_ratio.h"
#include "bench_sink.h"
#include "bench_smoke.h"

#include "objects/objects_entries.h"

#include "qor/eventcontext.h"
#include "qor/inout.h"
#include "qor/keyevents.h"
#include "qor/legacy.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kListeners = 100;
constexpr int kOutlets = 4;

struct KeyPatch {
    KeyPatch() {
        global_eventnotifier_init();
        key_initclass();
        ours = qor::bench::sink_new();
        theirs = qor::bench::sink_new();
        for (int i = 0; i < kListeners; i++) {
            auto *x = static_cast<object *>(object_new(gensym("box"), gensym("key")));
            listeners.push_back(x);
            for (int k = 0; k < kOutlets; k++)
                outlet_add(outlet_nth(x, k), ours);
        }
        for (int i = 0; i < kListeners * kOutlets; i++) {
            outlet *o = outlet_new(nullptr, nullptr);
            outlet_add(o, theirs);
            direct.push_back(o);
        }
    }
    ~KeyPatch() {
        for (object *x : listeners)
            object_free(x);
        for (outlet *o : direct)
            outlet_delete(o);
        object_free(ours);
        object_free(theirs);
    }
    KeyPatch(const KeyPatch &) = delete;
    KeyPatch &operator=(const KeyPatch &) = delete;

    std::vector<object *> listeners;
    std::vector<outlet *> direct;
    qor::bench::Sink *ours = nullptr;
    qor::bench::Sink *theirs = nullptr;
};

__attribute__((noinline)) void direct_round(KeyPatch &patch) {
    for (outlet *o : patch.direct)
        outlet_int(o, 65);
}

void BM_KeyPressToAHundredKeyObjects(benchmark::State &state) {
    KeyPatch patch;
    const int rounds = qor::bench::sized(2000, 20);
    qor::bench::RatioTimer pair(state, rounds, "press", "direct_outlet_int");
    for (auto _ : state) {
        const double ours = qor::bench::thread_seconds([&] {
            for (int i = 0; i < rounds; i++)
                qor_unicodekeydown(97, 12, 0, 65);
        });
        const double theirs = qor::bench::thread_seconds([&] {
            for (int i = 0; i < rounds; i++)
                direct_round(patch);
        });
        pair.add(ours, theirs);
    }
    if (patch.ours->last != 97 || patch.theirs->last != 65)
        state.SkipWithError("a key press went missing");
}
BENCHMARK(BM_KeyPressToAHundredKeyObjects)->UseManualTime();

} // namespace
