// Named interface colours: reading a present colour against a standard
// hash map from symbol to colour (with the memory layer's allocations
// counted), and one change told to 1,000 linked owners whose links name
// other colours, against 1,000 lookups in a standard hash map.
#include "core/memory/alloc_failure.h"
#include "styles/colors/jcolor.h"

#include "qor/attr.h"
#include "qor/class.h"
#include "qor/colors.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include "bench/bench_ratio.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Times the colour registry against standard hash maps in two benchmarks that share make_colours.
// The first reads the registered colours in turn through jcolor_getcolor and then through a map
// filled from the registry itself. The second changes a single colour while 1,000 live objects are
// linked to the others. Both empty the registry before they fill it and again at the end, so
// neither measures colours left by the other.
constexpr int kColours = 150;
constexpr int kOwners = 1000;

std::vector<symbol *> make_colours() {
    std::vector<symbol *> ids;
    for (int i = 0; i < kColours; ++i) {
        symbol *id = gensym(("bench_colour_" + std::to_string(i)).c_str());
        const jrgba c = {i / 255.0, 0.5, 0.25, 1};
        jcolor_new(id, &c, &c, 0, nullptr, nullptr);
        ids.push_back(id);
    }
    return ids;
}

void BM_GetColorVsHashMap(benchmark::State &state) {
    qor::jcolor_clear();
    const std::vector<symbol *> ids = make_colours();
    std::unordered_map<symbol *, jrgba> map;
    for (symbol *id : ids)
        jcolor_getcolor(id, &map[id], nullptr);
    qor::bench::RatioTimer pair(state, double(ids.size()), "lookup", "unordered_map");
    qlong allocations = 0;
    for (auto _ : state) {
        jrgba on;
        // One allocation failure is armed for the timed reads. If it is still pending afterwards
        // the pass adds 0, and if an allocation used it up the pass adds 1, so the counter tells
        // how many passes allocated, at most one each.
        qor::alloc_fail_next(1, 0);
        double ours = qor::bench::seconds([&] {
            for (symbol *id : ids) {
                jcolor_getcolor(id, &on, nullptr);
                benchmark::DoNotOptimize(on);
            }
        });
        allocations += 1 - qor::alloc_failures_left();
        // Disarmed here, so a failure still pending cannot strike the map reads or the timer.
        qor::alloc_fail_next(0);
        double theirs = qor::bench::seconds([&] {
            for (symbol *id : ids) {
                on = map.find(id)->second;
                benchmark::DoNotOptimize(on);
            }
        });
        pair.add(ours, theirs);
    }
    state.counters["memory_layer_allocations"] = double(allocations);
    qor::jcolor_clear();
}
BENCHMARK(BM_GetColorVsHashMap)->UseManualTime();

struct Owner {
    object ob;
    void *obex;
    double bg[4];
};

qorclass *owner_class() {
    // The class is made on the first call and kept, because the benchmark function can run more
    // than once in a process.
    static qorclass *c = [] {
        qorclass *k = class_new("jcolor_bench_owner", nullptr, nullptr, sizeof(Owner), nullptr, 0);
        class_obexoffset_set(k, offsetof(Owner, obex));
        class_addattr(k, attr_offset_array_new(gensym("bgcolor"), gensym("float64"), 4, 0, nullptr,
                                               nullptr, 0, offsetof(Owner, bg)));
        return k;
    }();
    return c;
}

void BM_SetColorWithListenersVsHashLookups(benchmark::State &state) {
    qor::jcolor_clear();
    const std::vector<symbol *> ids = make_colours();
    std::vector<object *> owners;
    // The colour index runs from 1 to 149 and wraps: owner 148 follows colour 149 and owner 149
    // follows colour 1, so colour 0 has no owner.
    for (int i = 0; i < kOwners; ++i) {
        auto *o = static_cast<object *>(object_alloc(owner_class()));
        // Every owner follows a colour other than the one that changes.
        jcolor_linkcolor(o, ids[size_t(1 + i % (kColours - 1))], gensym("bgcolor"));
        owners.push_back(o);
    }
    std::unordered_map<symbol *, std::vector<symbol *>> links;
    for (int i = 0; i < kOwners; ++i)
        links[gensym(("bench_owner_" + std::to_string(i)).c_str())].push_back(ids[1]);
    // Collected before timing, so the loop measures lookups without making names or interning
    // them.
    std::vector<symbol *> keys;
    for (const auto &[key, names] : links)
        keys.push_back(key);
    qor::bench::RatioTimer pair(state, 1.0, "change", "1000_lookups");
    const jrgba c = {0.5, 0.5, 0.5, 1};
    for (auto _ : state) {
        double ours = qor::bench::seconds([&] { jcolor_setcolor(ids[0], &c, nullptr); });
        double theirs = qor::bench::seconds([&] {
            for (symbol *key : keys)
                benchmark::DoNotOptimize(links.find(key));
        });
        pair.add(ours, theirs);
    }
    for (object *o : owners)
        object_free(o);
    qor::jcolor_clear();
}
BENCHMARK(BM_SetColorWithListenersVsHashLookups)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
