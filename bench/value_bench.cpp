// A shared value written and read through "value" objects, against the
// same work on a mutex-guarded std::vector<atom>. Eight "value" objects
// share one name; each round an "int" reaches one of them and a "bang"
// another, and the banged object sends the value from its outlet to a
// sink. The baseline writes the int into the vector under its mutex,
// copies it out under the mutex and hands it to the same sink.
//
// BM_ValueWriteAndBang calls the two objects' methods as a connection
// does once it has found them: what is measured is the value's own work,
// its outlet included. BM_ValueWriteAndBangAlongLines delivers the int and
// the bang along patch lines from outlets as well, which adds two outlet
// hops of the message system's own to each round.
// Reported: nanoseconds per round and the ratio to the baseline.
#include "bench_ratio.h"
#include "bench_smoke.h"
#include "bench_sink.h"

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
#include <mutex>
#include <vector>

namespace {

constexpr int kValues = 8;

using qor::bench::Sink;

// Eight objects of one name, an outlet into the first and one into the
// last, the last's outlet into the sink.
struct ValuePatch {
    ValuePatch() {
        value_initclass();
        atom name;
        atom_setsym(&name, gensym("bench_value_foo"));
        for (object *&v : values)
            v = static_cast<object *>(object_new_typed(gensym("box"), gensym("value"), 1, &name));
        sink = qor::bench::sink_new();
        writer = outlet_new(nullptr, nullptr);
        banger = outlet_new(nullptr, nullptr);
        outlet_add(writer, values[0]);
        outlet_add(banger, values[kValues - 1]);
        outlet_add(outlet_nth(values[kValues - 1], 0), sink);
    }
    ~ValuePatch() {
        outlet_delete(writer);
        outlet_delete(banger);
        for (object *v : values)
            object_free(v);
        object_free(sink);
    }
    ValuePatch(const ValuePatch &) = delete;
    ValuePatch &operator=(const ValuePatch &) = delete;

    std::array<object *, kValues> values{};
    Sink *sink = nullptr;
    outlet *writer = nullptr;
    outlet *banger = nullptr;
};

struct GuardedVector {
    std::mutex lock;
    std::vector<atom> atoms;
};

__attribute__((noinline)) void vector_round(GuardedVector &g, Sink *sink, qlong n) {
    {
        atom a;
        atom_setlong(&a, n);
        const std::lock_guard<std::mutex> hold(g.lock);
        g.atoms.assign(1, a);
    }
    std::array<atom, 32> copy;
    size_t count;
    {
        const std::lock_guard<std::mutex> hold(g.lock);
        count = g.atoms.size();
        if (count <= copy.size())
            std::copy(g.atoms.begin(), g.atoms.end(), copy.begin());
    }
    if (count == 1 && copy[0].a_type == ATOM_LONG)
        qor::bench::sink_int(sink, copy[0].a_w.w_long);
}

using IntMethod = void *(*)(object *, qlong);
using BangMethod = void *(*)(object *);

template <class Round> void value_against_vector(benchmark::State &state, Round &&round) {
    ValuePatch patch;
    GuardedVector guarded;
    Sink baseline_sink{};
    const int rounds = qor::bench::sized(10000, 100);
    qor::bench::RatioTimer pair(state, rounds, "round", "mutex_vector");
    for (auto _ : state) {
        const double ours = qor::bench::seconds([&] {
            for (int i = 0; i < rounds; i++)
                round(patch, i);
        });
        const double theirs = qor::bench::seconds([&] {
            for (int i = 0; i < rounds; i++)
                vector_round(guarded, &baseline_sink, i);
        });
        pair.add(ours, theirs);
    }
    if (patch.sink->last != rounds - 1 || baseline_sink.last != rounds - 1)
        state.SkipWithError("a value went missing");
}

void BM_ValueWriteAndBang(benchmark::State &state) {
    object *first = nullptr, *last = nullptr;
    IntMethod write = nullptr;
    BangMethod bang = nullptr;
    value_against_vector(state, [&](ValuePatch &patch, int i) {
        if (!write) {
            first = patch.values[0];
            last = patch.values[kValues - 1];
            write = reinterpret_cast<IntMethod>(object_getmethod(first, gensym("int")));
            bang = reinterpret_cast<BangMethod>(object_getmethod(last, gensym("bang")));
        }
        write(first, i);
        bang(last);
    });
}
BENCHMARK(BM_ValueWriteAndBang)->UseManualTime();

void BM_ValueWriteAndBangAlongLines(benchmark::State &state) {
    value_against_vector(state, [](ValuePatch &patch, int i) {
        outlet_int(patch.writer, i);
        outlet_bang(patch.banger);
    });
}
BENCHMARK(BM_ValueWriteAndBangAlongLines)->UseManualTime();

} // namespace
