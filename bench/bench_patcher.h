#pragma once

// What the patcher benchmarks share: a top-level patcher made outside any
// loading document, and the time for twice the boxes against the time for
// the given count.
#include "patcher/patchers/patcher_object.h"

#include "qor/atom.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

namespace qor::bench {

// A patcher of its own: "#P" names the loading document while one loads,
// and a benchmark patcher must not become part of it. `document` is the
// patcher dictionary to build from, or null for an empty patcher.
inline object *new_patcher(object *document = nullptr) {
    jpatcher_initclass();
    symbol *pound_p = gensym("#P");
    object *loading = pound_p->thing;
    pound_p->thing = nullptr;
    object *p;
    if (document) {
        atom a;
        atom_setobj(&a, document);
        p = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 1, &a));
    } else {
        p = static_cast<object *>(object_new(gensym("nobox"), gensym("jpatcher")));
    }
    pound_p->thing = loading;
    return p;
}

// "ratio": the seconds `make(2 * count)` takes over those of `make(count)`,
// with the time per box of each.
template <class F> void doubling_ratio(benchmark::State &state, size_t count, F &&make) {
    double small = 0, large = 0;
    for (auto _ : state) {
        small += make(count);
        double t = make(2 * count);
        large += t;
        state.SetIterationTime(t);
    }
    const double n = double(state.iterations());
    state.counters["ns_per_box_" + std::to_string(count)] = small * 1e9 / (double(count) * n);
    state.counters["ns_per_box_" + std::to_string(2 * count)] = large * 1e9 / (2.0 * double(count) * n);
    state.counters["ratio"] = small > 0 ? large / small : 0;
}

} // namespace qor::bench
