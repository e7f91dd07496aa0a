// "trigger b b b b b b b b" fanning one bang out of its eight outlets,
// against eight direct outlet_bang calls on eight outlets of a plain
// object joined to the same kind of sinks, in the same run. The
// requirement is a ratio of at most 1.3: the fan-out may add little to
// the outlets' own cost.
//
// BM_TriggerEightBangs calls the trigger's "bang" method as a connection
// does once it has found it. BM_TriggerEightBangsAlongALine delivers the
// bang along a patch line from an outlet, which adds one outlet hop of
// the message system's own (a ninth outlet call) to each round.
// Reported: nanoseconds per round and the ratio to the baseline.
#include "bench_ratio.h"
#include "bench_sink.h"
#include "bench_smoke.h"

#include "objects/objects_entries.h"

#include "qor/atom.h"
#include "qor/class.h"
#include "qor/inout.h"
#include "qor/legacy.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <benchmark/benchmark.h>

#include <array>

namespace {

constexpr int kOutlets = 8;

using qor::bench::Sink;

// The baseline's owner: eight bang outlets and nothing else.
qorclass *fan_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("bench_trigger_fan", nullptr, nullptr, sizeof(object), nullptr, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

struct Fans {
    Fans() {
        trigger_initclass();
        std::array<atom, kOutlets> kinds;
        for (atom &a : kinds)
            atom_setsym(&a, gensym("b"));
        trigger = static_cast<object *>(
            object_new_typed(gensym("box"), gensym("trigger"), kOutlets, kinds.data()));
        plain = static_cast<object *>(object_alloc(fan_class()));
        for (int i = kOutlets - 1; i >= 0; i--)
            plain_outs[size_t(i)] = bangout(plain);
        for (int i = 0; i < kOutlets; i++) {
            ours[size_t(i)] = qor::bench::sink_new();
            theirs[size_t(i)] = qor::bench::sink_new();
            outlet_add(outlet_nth(trigger, i), ours[size_t(i)]);
            outlet_add(plain_outs[size_t(i)], theirs[size_t(i)]);
        }
        line = outlet_new(nullptr, nullptr);
        outlet_add(line, trigger);
    }
    ~Fans() {
        outlet_delete(line);
        object_free(trigger);
        object_free(plain);
        for (int i = 0; i < kOutlets; i++) {
            object_free(ours[size_t(i)]);
            object_free(theirs[size_t(i)]);
        }
    }
    Fans(const Fans &) = delete;
    Fans &operator=(const Fans &) = delete;

    __attribute__((noinline)) void direct_round() {
        for (int i = kOutlets - 1; i >= 0; i--)
            outlet_bang(plain_outs[size_t(i)]);
    }
    bool same_count() const {
        for (int i = 0; i < kOutlets; i++)
            if (ours[size_t(i)]->bangs != theirs[size_t(i)]->bangs)
                return false;
        return true;
    }

    object *trigger = nullptr;
    object *plain = nullptr;
    outlet *line = nullptr;
    std::array<outlet *, kOutlets> plain_outs{};
    std::array<Sink *, kOutlets> ours{}, theirs{};
};

template <class Round> void trigger_against_direct(benchmark::State &state, Round &&round) {
    Fans fans;
    const int rounds = qor::bench::sized(20000, 100);
    qor::bench::RatioTimer pair(state, rounds, "round", "direct_outlets");
    for (auto _ : state) {
        // Processor time: on a busy machine wall time mostly measures
        // being preempted.
        const double ours = qor::bench::thread_seconds([&] {
            for (int i = 0; i < rounds; i++)
                round(fans);
        });
        const double theirs = qor::bench::thread_seconds([&] {
            for (int i = 0; i < rounds; i++)
                fans.direct_round();
        });
        pair.add(ours, theirs);
    }
    if (!fans.same_count())
        state.SkipWithError("a bang went missing");
}

using BangMethod = void *(*)(object *);

void BM_TriggerEightBangs(benchmark::State &state) {
    BangMethod bang = nullptr;
    trigger_against_direct(state, [&](Fans &fans) {
        if (!bang)
            bang = reinterpret_cast<BangMethod>(object_getmethod(fans.trigger, gensym("bang")));
        bang(fans.trigger);
    });
}
BENCHMARK(BM_TriggerEightBangs)->UseManualTime();

void BM_TriggerEightBangsAlongALine(benchmark::State &state) {
    trigger_against_direct(state, [](Fans &fans) { outlet_bang(fans.line); });
}
BENCHMARK(BM_TriggerEightBangsAlongALine)->UseManualTime();

} // namespace
