// The patcher animator ticking 500 tasks against 500 plain calls of the
// same "animate" function with the same arguments: what the animator adds
// per task. The scheduler's time is moved by hand, 33 ms a tick, so each
// poll runs exactly one tick. "ratio" is animator time over plain calls.
#include "bench_patcher.h"
#include "bench_ratio.h"

#include "patcherview/view/jpatcheranimator.h"
#include "runtime/scheduler/scheduler_seams.h"

#include "qor/class.h"
#include "qor/object.h"
#include "qor/scheduler.h"

#include <atomic>
#include <vector>

namespace {

constexpr int kTasks = 500;

struct Animated {
    object ob;
    double sum;
};

// Kept out of line so that the plain calls cost a real call as the
// animator's do.
[[gnu::noinline]] void animated_animate(Animated *x, void *, qlong done, double progress) {
    x->sum += progress + double(done);
    benchmark::DoNotOptimize(x->sum);
}

qorclass *animated_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("animator_bench_animated", nullptr, nullptr, sizeof(Animated),
                                nullptr, 0);
        class_addmethod(k, reinterpret_cast<method>(animated_animate), "animate", ATOM_CANT, 0);
        return k;
    }();
    return c;
}

std::atomic<double> g_now{1000.0};
double bench_now() { return g_now.load(); }

void BM_AnimatorTick(benchmark::State &state) {
    qor::RuntimeSeams saved = qor::runtime_seams();
    qor::runtime_seams().timer_now = bench_now;
    object *patcher = qor::bench::new_patcher();
    object *animator = jpatcheranimator_get(patcher);
    std::vector<Animated *> animated;
    for (int i = 0; i < kTasks; i++) {
        auto *x = static_cast<Animated *>(object_alloc(animated_class()));
        x->sum = 0;
        animated.push_back(x);
        jpatcheranimator_addtask(animator, &x->ob, nullptr, 1e15);
    }
    auto one_tick = [] {
        g_now = g_now.load() + 33;
        sched_poll(1);
        sched_dequeue(); // main-thread clocks fire at the queue pass
    };
    one_tick();
    auto fn = reinterpret_cast<void (*)(object *, void *, qlong, double)>(animated_animate);
    qor::bench::RatioTimer ratio(state, 1, "tick", "plain_calls");
    for (auto _ : state) {
        const double ours = qor::bench::seconds(one_tick);
        const double theirs = qor::bench::seconds([&] {
            for (int i = 0; i < kTasks; i++)
                fn(&animated[size_t(i)]->ob, nullptr, 0, double(i) / kTasks);
        });
        ratio.add(ours, theirs);
    }
    for (Animated *x : animated)
        object_free(&x->ob);
    // Every task cancelled with its object: the clock idles.
    if (jpatcheranimator_taskcount(animator) != 0 || jpatcheranimator_isticking(animator))
        state.SkipWithError("the animator kept ticking with no task");
    object_free(patcher);
    qor::runtime_seams() = saved;
}
BENCHMARK(BM_AnimatorTick)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
