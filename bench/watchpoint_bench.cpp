// A message through a watched connection while the message debugger
// traces, against the same send through an unwatched connection, in the
// same run: 64 lists of four numbers per iteration. The memory layer's
// allocations are counted on both sides (the tracing debugger's own show
// on both) and for the watchpoint's monitor alone, which must make none
// while the message keeps its size (the last message's block is reused).
#include "bench/bench_ratio.h"

#include "boxes/watchpoints/wiretap.h"
#include "core/memory/alloc_failure.h"

#include "qor/atom.h"
#include "qor/inout.h"
#include "qor/legacy.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/scheduler.h"
#include "qor/symbol.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kSends = 64;

struct Sink {
    object ob;
    qlong taken;
};

struct Source {
    object ob;
    outlet *out;
};

void sink_list(Sink *x, symbol *, qlong, atom *) { x->taken++; }

template <class F> method M(F *fn) {
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(fn));
}

qorclass *sink_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("bench_tap_sink", nullptr, nullptr, sizeof(Sink), nullptr, 0);
        class_addmethod(k, M(sink_list), "list", ATOM_GIMME, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

qorclass *source_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("bench_tap_source", nullptr, nullptr, sizeof(Source), nullptr, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

struct Pair {
    Source *from;
    Sink *to;
};

Pair make_pair() {
    auto *from = static_cast<Source *>(object_alloc(source_class()));
    from->out = outlet_new(from, nullptr);
    auto *to = static_cast<Sink *>(object_alloc(sink_class()));
    outlet_add(from->out, to);
    return {from, to};
}

void send(outlet *o, atom *a) {
    for (int i = 0; i < kSends; ++i) {
        atom_setlong(a, i);
        outlet_list(o, nullptr, 4, a);
    }
}

void BM_WatchedConnectionWhileTracing(benchmark::State &state) {
    wiretap_initclass();
    static Pair watched = make_pair(), plain = make_pair();
    object *tap = wiretap_new(watched.from->out, &watched.from->ob, &watched.to->ob, watched.to,
                              nullptr, nullptr, 0, WIRETAP_FLAG_MONITOR);
    trace_enable(1);
    atom a[4];
    for (atom &x : a)
        atom_setfloat(&x, 0.5);
    send(watched.from->out, a); // the last message's block is made once
    qor::bench::RatioTimer pair(state, kSends, "send", "unwatched");
    qlong allocations = 0, plain_allocations = 0, monitor_allocations = 0;
    symbol *monitor = gensym("monitor"), *list = gensym("list");
    for (auto _ : state) {
        qor::alloc_fail_next(1, 0);
        const double ours = qor::bench::seconds([&] { send(watched.from->out, a); });
        allocations += 1 - qor::alloc_failures_left();
        qor::alloc_fail_next(0);
        qor::alloc_fail_next(1, 0);
        const double theirs = qor::bench::seconds([&] { send(plain.from->out, a); });
        plain_allocations += 1 - qor::alloc_failures_left();
        qor::alloc_fail_next(0);
        // The watchpoint's own part, called as the outlet calls it.
        qor::alloc_fail_next(1, 0);
        for (int i = 0; i < kSends; ++i)
            object_method(tap, monitor, list, reinterpret_cast<void *>(qlong(4)), a);
        monitor_allocations += 1 - qor::alloc_failures_left();
        qor::alloc_fail_next(0);
        pair.add(ours, theirs);
    }
    state.counters["memory_layer_allocations"] = double(allocations);
    state.counters["unwatched_memory_layer_allocations"] = double(plain_allocations);
    state.counters["monitor_memory_layer_allocations"] = double(monitor_allocations);
    state.counters["count"] = double(wiretap_getcount(tap));
    wiretap_remove(tap);
    wiretap_free(tap); // the last one: tracing goes off
    trace_enable(0);
}
BENCHMARK(BM_WatchedConnectionWhileTracing)->UseManualTime();

} // namespace
