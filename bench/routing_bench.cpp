// A "route" with 32 symbol entries fed the selector of its last entry,
// against a std::unordered_map from selector to outlet looked up for the
// same selector and followed by one outlet_bang, in the same run. Both
// bangs reach the same kind of sink. The requirement is a ratio of at most
// 3: choosing the outlet by a walk of the entries must stay within a few
// hash look-ups.
//
// BM_RouteLastOfThirtyTwo calls the route's method as a connection does
// once it has found it; BM_RouteLastOfThirtyTwoAlongALine delivers the
// message from an outlet along a line, which adds one outlet hop of the
// message system's own (reported, not held to the ratio).
// Reported: nanoseconds per message and the ratio to the baseline.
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

#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kEntries = 32;

using qor::bench::Sink;

// The route, its last entry's outlet into a sink; the baseline's table
// and outlet into a sink of its own.
struct RoutePatch {
    RoutePatch() {
        route_initclass();
        std::vector<atom> names(kEntries);
        for (int i = 0; i < kEntries; i++) {
            symbol *s = gensym(("bench_route_entry_" + std::to_string(i)).c_str());
            atom_setsym(&names[size_t(i)], s);
            table.emplace(s, i);
        }
        last = atom_getsym(&names.back());
        route = static_cast<object *>(
            object_new_typed(gensym("box"), gensym("route"), kEntries, names.data()));
        ours = qor::bench::sink_new();
        theirs = qor::bench::sink_new();
        outlet_add(outlet_nth(route, kEntries - 1), ours);
        line = outlet_new(nullptr, nullptr);
        outlet_add(line, route);
        table_out = outlet_new(nullptr, nullptr);
        outlet_add(table_out, theirs);
    }
    ~RoutePatch() {
        outlet_delete(line);
        outlet_delete(table_out);
        object_free(route);
        object_free(ours);
        object_free(theirs);
    }
    RoutePatch(const RoutePatch &) = delete;
    RoutePatch &operator=(const RoutePatch &) = delete;

    object *route = nullptr;
    symbol *last = nullptr;
    Sink *ours = nullptr;
    Sink *theirs = nullptr;
    outlet *line = nullptr;
    outlet *table_out = nullptr;
    std::unordered_map<symbol *, int> table;
};

__attribute__((noinline)) void table_round(RoutePatch &patch, symbol *s) {
    auto found = patch.table.find(s);
    if (found != patch.table.end() && found->second == kEntries - 1)
        outlet_bang(patch.table_out);
}

using AnythingMethod = void *(*)(object *, symbol *, qlong, atom *);

template <class Round> void route_against_table(benchmark::State &state, Round &&round) {
    RoutePatch patch;
    const int rounds = qor::bench::sized(10000, 100);
    qor::bench::RatioTimer pair(state, rounds, "message", "unordered_map");
    qlong sent = 0;
    for (auto _ : state) {
        const double ours = qor::bench::thread_seconds([&] {
            for (int i = 0; i < rounds; i++)
                round(patch);
        });
        const double theirs = qor::bench::thread_seconds([&] {
            for (int i = 0; i < rounds; i++)
                table_round(patch, patch.last);
        });
        sent += rounds;
        pair.add(ours, theirs);
    }
    if (patch.ours->bangs != sent || patch.theirs->bangs != sent)
        state.SkipWithError("a bang went missing");
}

void BM_RouteLastOfThirtyTwo(benchmark::State &state) {
    AnythingMethod anything = nullptr;
    route_against_table(state, [&](RoutePatch &patch) {
        if (!anything)
            anything =
                reinterpret_cast<AnythingMethod>(object_getmethod(patch.route, gensym("anything")));
        anything(patch.route, patch.last, 0, nullptr);
    });
}
BENCHMARK(BM_RouteLastOfThirtyTwo)->UseManualTime();

void BM_RouteLastOfThirtyTwoAlongALine(benchmark::State &state) {
    route_against_table(
        state, [](RoutePatch &patch) { outlet_anything(patch.line, patch.last, 0, nullptr); });
}
BENCHMARK(BM_RouteLastOfThirtyTwoAlongALine)->UseManualTime();

} // namespace
