// Routing one patch line across a patcher of 500 boxes, against routing
// the same line with only its two end boxes in the patcher: what the
// boxes in the way cost the search. "ratio": the crowded route's time over
// the bare one's; the counters carry the time per route of each.
#include "bench/bench_patcher.h"
#include "bench/bench_ratio.h"
#include "bench/bench_smoke.h"

#include "qor/inout.h"
#include "qor/jbox.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/patchline.h"

#include "boxes/lines/patchline_internal.h"
#include "boxes/lines/patchline_record.h"
#include "core/classes/class_record.h"

#include <benchmark/benchmark.h>

namespace {

struct RouteBox {
    jbox b;
};

void routebox_free(RouteBox *x) { jbox_free(&x->b); }

qorclass *routebox_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("bench_route_box", nullptr, qor::as_method(routebox_free),
                                sizeof(RouteBox), nullptr, 0);
        jbox_initclass(k, JBOX_DRAWFIRSTIN);
        return k;
    }();
    return c;
}

object *routebox(object *p, qrect r) {
    auto *b = static_cast<RouteBox *>(object_alloc(routebox_class()));
    object_obex_store(b, gensym("#P"), p);
    jbox_new(&b->b, JBOX_DRAWFIRSTIN, 0, nullptr);
    outlet_append(b, nullptr, nullptr);
    jbox_set_patching_rect(&b->b.b_ob, &r);
    return &b->b.b_ob;
}

const int kColumns = qor::bench::sized(25, 5), kRows = qor::bench::sized(20, 4);

// The line from above the top-left corner of a 25 x 20 grid of boxes (498
// in the grid when crowded, 10 units apart: inside each other's margins)
// to below its bottom-right corner; seconds per route. "routed" is 1 when
// both searches ended before the time limit.
double route_across(bool crowded, qlong *answer) {
    object *p = qor::bench::new_patcher();
    jpatchline_initclass();
    object *from = routebox(p, {10, 10, 20, 10});
    object *to = routebox(p, {30.0 * kColumns + 30, 20.0 * kRows + 40, 20, 10});
    if (crowded) {
        // With the two end boxes, kColumns x kRows boxes in the patcher.
        const int boxes = kColumns * kRows - 2;
        int made = 0;
        for (int row = 0; row < kRows && made < boxes; row++)
            for (int col = 0; col < kColumns && made < boxes; col++, made++)
                routebox(p, {40.0 + 30 * col, 30.0 + 20 * row, 20, 10});
    }
    object *line = jpatchline_new(p, from, 0, to, 0);
    const int kRounds = qor::bench::sized(3, 1);
    double spent = qor::bench::seconds([&] {
        for (int r = 0; r < kRounds; r++)
            *answer = jpatchline_route(line);
    });
    object_free(p);
    return spent / kRounds;
}

void BM_PatchlineRouteAcrossBoxes(benchmark::State &state) {
    qor::bench::RatioTimer timer(state, 1, "route", "bare");
    qlong crowded = 0, bare = 0;
    for (auto _ : state) {
        const double ours = route_across(true, &crowded);
        timer.add(ours, route_across(false, &bare));
    }
    state.counters["routed"] = crowded == 0 && bare == 0 ? 1 : 0;
}
BENCHMARK(BM_PatchlineRouteAcrossBoxes)
    ->UseManualTime()
    ->Iterations(qor::bench::sized(2, 1))
    ->Unit(benchmark::kMillisecond);

} // namespace
