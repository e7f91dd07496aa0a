// Adding a patch line to an outlet that already serves many: the line
// re-sorts the outlet so its rightmost destination comes first, and
// sorting a list that is sorted but for the newcomer must stay linear.
// "ratio": the time to add a line to an outlet of 2n connections over the
// time for n.
#include "bench/bench_patcher.h"
#include "bench/bench_smoke.h"

#include "qor/inout.h"
#include "qor/jbox.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/patchline.h"

#include "boxes/lines/patchline_record.h"
#include "core/classes/class_record.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

struct SinkBox {
    jbox b;
};

void sink_int(SinkBox *, qlong) {}
void sink_free(SinkBox *x) { jbox_free(&x->b); }

qorclass *sink_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("bench_line_sink", nullptr, qor::as_method(sink_free),
                                sizeof(SinkBox), nullptr, 0);
        class_addmethod(k, qor::as_method(sink_int), "int", ATOM_LONG, 0);
        jbox_initclass(k, JBOX_DRAWFIRSTIN);
        return k;
    }();
    return c;
}

object *sink(object *p, double x) {
    auto *b = static_cast<SinkBox *>(object_alloc(sink_class()));
    object_obex_store(b, gensym("#P"), p);
    jbox_new(&b->b, JBOX_DRAWFIRSTIN, 0, nullptr);
    outlet_append(b, nullptr, nullptr);
    qrect r = {x, 100, 20, 20};
    jbox_set_patching_rect(&b->b.b_ob, &r);
    return &b->b.b_ob;
}

// A source joined to `count` destinations, and one more box placed in the
// middle; the seconds to join the source to that box, averaged.
double add_one(size_t count) {
    object *p = qor::bench::new_patcher();
    jpatchline_initclass();
    object *from = sink(p, 0);
    for (size_t i = 0; i < count; i++)
        jpatchline_new(p, from, 0, sink(p, double(i + 1)), 0);
    object *middle = sink(p, double(count) / 2 + 0.5);
    constexpr int kRounds = 20;
    double spent = 0;
    for (int r = 0; r < kRounds; r++) {
        auto start = std::chrono::steady_clock::now();
        object *line = jpatchline_new(p, from, 0, middle, 0);
        spent += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        object_free(line);
    }
    object_free(p);
    return spent / kRounds;
}

void BM_PatchlineAddToBusyOutlet(benchmark::State &state) {
    const size_t count = size_t(state.range(0));
    double small = 0, large = 0;
    for (auto _ : state) {
        small += add_one(count);
        double t = add_one(2 * count);
        large += t;
        state.SetIterationTime(t);
    }
    const double n = double(state.iterations());
    state.counters["ns_per_add_" + std::to_string(count)] = small * 1e9 / n;
    state.counters["ns_per_add_" + std::to_string(2 * count)] = large * 1e9 / n;
    state.counters["ratio"] = small > 0 ? large / small : 0;
}
BENCHMARK(BM_PatchlineAddToBusyOutlet)
    ->Arg(qor::bench::sized(1000, 50))
    ->UseManualTime()
    ->Iterations(qor::bench::sized(3, 1))
    ->Unit(benchmark::kMicrosecond);

} // namespace
