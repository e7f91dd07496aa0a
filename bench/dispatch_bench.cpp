// Cost of sending "int": through object_method and through typedmess with
// one atom, to a class of 5 messages (dispatched by a scan of its list) and
// one of 40 (dispatched through its fast method table), against a direct
// call through a C function pointer. Every dispatch benchmark reports its
// ratio to the direct call measured in the same run.
#include "core/classes/class_record.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>

namespace {

struct Counter {
    object ob;
    qlong sum;
};

__attribute__((noinline)) void *counter_int(Counter *x, qlong v) {
    x->sum += v;
    benchmark::ClobberMemory();
    return nullptr;
}

void *counter_other(Counter *, qlong) { return nullptr; }

template <class F> method M(F *fn) {
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(fn));
}

// A registered class with "int" last among n messages, so a scan walks the
// whole list to find it.
qorclass *counter_class(int messages) {
    std::string name = "bench_counter_" + std::to_string(messages);
    qorclass *c = class_new(name.c_str(), nullptr, nullptr, sizeof(Counter), nullptr, 0);
    for (int i = 0; i < messages - 1; i++)
        class_addmethod(c, M(counter_other), ("msg" + std::to_string(i)).c_str(), ATOM_LONG, 0);
    class_addmethod(c, M(counter_int), "int", ATOM_LONG, 0);
    class_register(gensym("nobox"), c);
    return c;
}

Counter *counter(int messages) {
    static Counter *small = static_cast<Counter *>(object_alloc(counter_class(5)));
    static Counter *large = static_cast<Counter *>(object_alloc(counter_class(40)));
    return messages == 5 ? small : large;
}

using IntMethod = void *(*)(Counter *, qlong);
IntMethod volatile g_direct = counter_int;

// Nanoseconds per call of a plain loop of n sends.
template <class Send> double loop_ns(Send send, int n) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < n; i++)
        send();
    std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / n;
}

// After the timed loop, the same sends and as many direct calls are timed
// in loops of one shape, so the ratio compares like with like.
template <class Send> void run(benchmark::State &state, Counter *x, Send send) {
    for (auto _ : state)
        send();
    int n =
        static_cast<int>(std::min<int64_t>(std::max<int64_t>(state.iterations(), 10000), 200000));
    double sent = loop_ns(send, n);
    double direct = loop_ns([x] { g_direct(x, 1); }, n);
    state.SetItemsProcessed(state.iterations());
    state.counters["ns_per_message"] = sent;
    state.counters["direct_ns"] = direct;
    state.counters["ratio_to_direct"] = sent / direct;
}

void BM_DispatchDirectCall(benchmark::State &state) {
    Counter *x = counter(5);
    run(state, x, [x] { g_direct(x, 1); });
}
BENCHMARK(BM_DispatchDirectCall);

void BM_DispatchObjectMethodInt(benchmark::State &state) {
    Counter *x = counter(static_cast<int>(state.range(0)));
    symbol *s = gensym("int");
    run(state, x, [x, s] { object_method(x, s, 1); });
}
BENCHMARK(BM_DispatchObjectMethodInt)->Arg(5)->Arg(40);

void BM_DispatchTypedmessInt(benchmark::State &state) {
    Counter *x = counter(static_cast<int>(state.range(0)));
    symbol *s = gensym("int");
    atom one{};
    one.a_type = ATOM_LONG;
    one.a_w.w_long = 1;
    run(state, x, [x, s, &one] { typedmess(&x->ob, s, 1, &one); });
}
BENCHMARK(BM_DispatchTypedmessInt)->Arg(5)->Arg(40);

} // namespace
