// The patcher's box ids: finding a box by id among 10,000 against a
// standard hash map from id to box, and making boxes with fresh ids, where
// twice the boxes should take about twice the time (checking a candidate
// id never walks the box list).
#include "boxes/base/box_record.h"
#include "core/memory/alloc_failure.h"
#include "patcher/patchers/patcher_object.h"

#include "qor/class.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include "bench/bench_patcher.h"
#include "bench/bench_ratio.h"
#include "bench/bench_smoke.h"

#include <benchmark/benchmark.h>

#include <unordered_map>
#include <vector>

namespace {

struct BenchBox {
    jbox b;
};

void benchbox_free(BenchBox *x) { jbox_free(&x->b); }

qorclass *benchbox_class() {
    static qorclass *c =
        class_new("patcher_bench_box", nullptr,
                  reinterpret_cast<method>(reinterpret_cast<void (*)()>(benchbox_free)),
                  sizeof(BenchBox), nullptr, 0);
    return c;
}

BenchBox *new_box(object *patcher) {
    auto *x = static_cast<BenchBox *>(object_alloc(benchbox_class()));
    object_obex_store(x, gensym("#P"), patcher);
    jbox_new(&x->b, 0, 0, nullptr);
    return x;
}

void BM_GetBoxFromIdVsMap(benchmark::State &state) {
    const auto count = static_cast<size_t>(state.range(0));
    object *p = qor::bench::new_patcher();
    std::vector<symbol *> ids;
    std::unordered_map<symbol *, object *> map;
    for (size_t i = 0; i < count; i++) {
        BenchBox *b = new_box(p);
        ids.push_back(b->b.b_id);
        map.emplace(b->b.b_id, &b->b.b_ob);
    }
    qor::bench::RatioTimer pair(state, double(count), "lookup", "map");
    qlong allocations = 0;
    for (auto _ : state) {
        // Any allocation of the memory layer during the lookups would take
        // the one failure armed here.
        qor::alloc_fail_next(1, 0);
        double ours = qor::bench::seconds([&] {
            for (symbol *id : ids)
                benchmark::DoNotOptimize(jpatcher_getboxfromid(p, id));
        });
        allocations += 1 - qor::alloc_failures_left();
        qor::alloc_fail_next(0);
        double theirs = qor::bench::seconds([&] {
            for (symbol *id : ids)
                benchmark::DoNotOptimize(map.find(id)->second);
        });
        pair.add(ours, theirs);
    }
    state.counters["memory_layer_allocations"] = double(allocations);
    object_free(p);
}
BENCHMARK(BM_GetBoxFromIdVsMap)->Arg(qor::bench::sized(10000, 200))->UseManualTime();

// "ratio": the time for 10,000 new boxes over the time for 5,000.
void BM_MakeBoxesWithFreshIds(benchmark::State &state) {
    auto make = [](size_t count) {
        object *p = qor::bench::new_patcher();
        double t = qor::bench::seconds([&] {
            for (size_t i = 0; i < count; i++)
                new_box(p);
        });
        object_free(p);
        return t;
    };
    qor::bench::doubling_ratio(state, qor::bench::sized<size_t>(5000, 100), make);
}
BENCHMARK(BM_MakeBoxesWithFreshIds)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
