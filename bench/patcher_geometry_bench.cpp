// The patcher's geometric queries on a canvas of 2,000 boxes: a chain of
// three filters (rectangle, connectable outlet, left-edge nearness) over
// every box, against the same three tests over plain rectangles in a
// standard vector, with the allocations of the memory layer counted; and
// one hit test among the 2,000 boxes. Both must fit one pointer move
// (well under 1 ms).
#include "boxes/base/box_record.h"
#include "core/memory/alloc_failure.h"
#include "patcher/geometry/patcher_geometry.h"
#include "patcher/patchers/patcher_object.h"
#include "patcherview/view/patcherview_object.h"
#include "support/headless_view.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/inout.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include "bench/bench_ratio.h"
#include "bench/bench_smoke.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

const int kBoxes = qor::bench::sized(2000, 100);
// The hit test's point lies in the box of column 20 in this row.
const int kHitRow = qor::bench::sized(15, 1);

struct GeoBenchBox {
    jbox b;
};

void geobenchbox_free(GeoBenchBox *x) { jbox_free(&x->b); }

qorclass *geobenchbox_class() {
    static qorclass *c = [] {
        qorclass *k =
            class_new("geometry_bench_box", nullptr,
                      reinterpret_cast<method>(reinterpret_cast<void (*)()>(geobenchbox_free)),
                      sizeof(GeoBenchBox), nullptr, 0);
        jbox_initclass(k, 0);
        return k;
    }();
    return c;
}

struct Canvas {
    object *patcher = nullptr;
    object *source = nullptr;
    std::vector<atom> boxes;
    std::vector<qrect> rects;

    Canvas() {
        jpatcher_initclass();
        symbol *pound_p = gensym("#P");
        object *loading = pound_p->thing;
        pound_p->thing = nullptr;
        patcher = static_cast<object *>(object_new(gensym("nobox"), gensym("jpatcher")));
        pound_p->thing = loading;
        // A grid of 50 columns: boxes 60 wide on a 70 step, 20 high on 30.
        for (int i = 0; i < kBoxes; i++) {
            auto *x = static_cast<GeoBenchBox *>(object_alloc(geobenchbox_class()));
            object_obex_store(x, gensym("#P"), patcher);
            jbox_new(&x->b, 0, 0, nullptr);
            const qrect r = {double(i % 50) * 70.0, double(i / 50) * 30.0, 60, 20};
            object_attr_set_rect(&x->b.b_ob, gensym("patching_rect"), &r);
            atom a;
            atom_setobj(&a, &x->b.b_ob);
            boxes.push_back(a);
            rects.push_back(r);
        }
        source = static_cast<object *>(atom_getobj(&boxes[0]));
        outlet_append(source, nullptr, nullptr);
    }
    ~Canvas() { object_free(patcher); }
};

// The area the pointer sweeps, and the left edge it is near.
constexpr qrect kArea = {0, 0, 1800, 900};
constexpr double kEdgeX = 701, kTolerance = 3;

qlong chain(Canvas &c, atom *work) {
    qlong n = qlong(c.boxes.size());
    std::memcpy(work, c.boxes.data(), c.boxes.size() * sizeof(atom));
    jpatcher_rectintersectsboxrect(c.patcher, &kArea, gensym("patching_rect"), &n, work);
    jpatcher_outletcanconnect(c.patcher, c.source, 0, &n, work);
    jpatcher_edgecontext edge = {gensym("patching_rect"), kEdgeX, 0, kTolerance};
    jpatcher_apply_selector(nullptr, jpatcher_leftedgeisnearto_selector, &edge, &n, work);
    return n;
}

size_t plain_chain(const Canvas &c, std::vector<size_t> &kept) {
    kept.clear();
    for (size_t i = 0; i < c.rects.size(); i++) {
        const qrect &r = c.rects[i];
        const bool meets = r.x < kArea.x + kArea.width && kArea.x < r.x + r.width &&
                           r.y < kArea.y + kArea.height && kArea.y < r.y + r.height;
        if (meets && i != 0 && std::fabs(r.x - kEdgeX) <= kTolerance)
            kept.push_back(i);
    }
    return kept.size();
}

void BM_FilterChainVsPlainRects(benchmark::State &state) {
    Canvas c;
    std::vector<atom> work(c.boxes.size());
    std::vector<size_t> kept;
    kept.reserve(c.rects.size());
    qor::bench::RatioTimer pair(state, double(kBoxes), "candidate", "plain_rects");
    qlong allocations = 0, survivors = 0;
    for (auto _ : state) {
        // Any allocation of the memory layer would take the one failure
        // armed here.
        qor::alloc_fail_next(1, 0);
        double ours = qor::bench::seconds([&] { survivors = chain(c, work.data()); });
        allocations += 1 - qor::alloc_failures_left();
        qor::alloc_fail_next(0);
        double theirs =
            qor::bench::seconds([&] { benchmark::DoNotOptimize(plain_chain(c, kept)); });
        pair.add(ours, theirs);
    }
    state.counters["memory_layer_allocations"] = double(allocations);
    state.counters["kept"] = double(survivors);
}
BENCHMARK(BM_FilterChainVsPlainRects)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_HitTestAmongBoxes(benchmark::State &state) {
    Canvas c;
    object *view = qor::test::headless_view(c.patcher);
    qlong part = 0;
    object *hit = nullptr;
    for (auto _ : state) {
        jpatcher_hittest(c.patcher, view, &part, &hit, nullptr, 1430, 30.0 * kHitRow + 5);
        benchmark::DoNotOptimize(hit);
    }
    state.counters["hit"] = hit ? 1 : 0;
    object_free(view);
}
BENCHMARK(BM_HitTestAmongBoxes)->Unit(benchmark::kMicrosecond);

} // namespace
