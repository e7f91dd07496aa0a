// Redraw requests from four threads at once, each on a box of a patcher
// that a view shows, against four threads storing a byte with a relaxed
// atomic store: the request is a store and a queue element that is
// already set, so the ratio stays small (at most 5).
#include "boxes/base/box_record.h"
#include "patcher/notify/patcher_notify.h"
#include "patcher/patchers/patcher_object.h"
#include "patcherview/view/patcherview_object.h"
#include "support/headless_view.h"

#include "qor/obex.h"
#include "qor/object.h"
#include "qor/qelem.h"
#include "qor/symbol.h"

#include "bench/bench_patcher.h"
#include "bench/bench_ratio.h"
#include "bench/bench_smoke.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

struct RedrawBox {
    jbox b;
};

void redrawbox_free(RedrawBox *x) { jbox_free(&x->b); }

qorclass *redrawbox_class() {
    static qorclass *c =
        class_new("redraw_bench_box", nullptr,
                  reinterpret_cast<method>(reinterpret_cast<void (*)()>(redrawbox_free)),
                  sizeof(RedrawBox), nullptr, 0);
    return c;
}

constexpr int kThreads = 4;
const int kRequests = qor::bench::sized(200000, 2000);

template <class F> double on_four_threads(F &&work) {
    return qor::bench::seconds([&] {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; t++)
            threads.emplace_back([&work, t] { work(t); });
        for (std::thread &th : threads)
            th.join();
    });
}

void BM_RedrawFourThreadsVsRelaxedStore(benchmark::State &state) {
    object *p = qor::bench::new_patcher();
    jpatcher_addvisibleview(p, 1);
    // A view in the list, so the count agrees with it.
    object *view = qor::test::headless_view(p);
    std::vector<RedrawBox *> boxes;
    for (int t = 0; t < kThreads; t++) {
        auto *x = static_cast<RedrawBox *>(object_alloc(redrawbox_class()));
        object_obex_store(x, gensym("#P"), p);
        jbox_new(&x->b, 0, 0, nullptr);
        boxes.push_back(x);
    }
    struct alignas(64) Slot {
        std::atomic<uint8_t> byte{0};
    };
    std::vector<Slot> slots(kThreads);
    qor::bench::RatioTimer timer(state, double(kThreads) * kRequests, "request", "store");
    for (auto _ : state) {
        double ours = on_four_threads([&](int t) {
            for (int i = 0; i < kRequests; i++)
                jbox_redraw(&boxes[size_t(t)]->b);
        });
        double theirs = on_four_threads([&](int t) {
            for (int i = 0; i < kRequests; i++)
                slots[size_t(t)].byte.store(uint8_t(2 - (i & 1)), std::memory_order_relaxed);
        });
        timer.add(ours, theirs);
        sysqelem_dequeue();
    }
    jpatcher_addvisibleview(p, -1);
    if (view)
        object_free(view);
    object_free(p);
}
BENCHMARK(BM_RedrawFourThreadsVsRelaxedStore)->UseManualTime()->Iterations(qor::bench::sized(5, 1));

} // namespace
