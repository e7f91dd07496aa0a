// Cost of one hop along a chain of 100 objects, each passing an int from
// its "int" outlet to the next object, against a chain of 100 C functions
// that call the next through a function pointer. Each benchmark reports
// nanoseconds per hop and, for the outlet chain, its ratio to the direct
// chain measured in the same run. A hop is two nested calls (the object's
// method, then the outlet's) where the direct chain makes one, so the
// chain of 100 outruns the processor's return-address predictor twice as
// early; the chain of 12 stays within it on either side and shows the
// hop's own cost.
#include "qor/inout.h"
#include "qor/legacy.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace {

constexpr int kHops = 100; // the longest chain

struct Link {
    object ob;
    outlet *out;
    qlong last;
};

// Both chains do the same work around the call, and neither call may
// become a jump: a chain is 100 nested calls either way.
#define CHAIN_BARRIER() __asm__ __volatile__("" ::: "memory")

__attribute__((noinline)) void *link_int(Link *x, qlong v) {
    x->last = v;
    outlet_int(x->out, v + 1);
    CHAIN_BARRIER();
    return nullptr;
}

template <class F> method M(F *fn) {
    return reinterpret_cast<method>(reinterpret_cast<void (*)()>(fn));
}

// The objects live as long as the process, like a loaded patch; each
// length has its own chain.
Link *outlet_chain(int hops) {
    static qorclass *c = [] {
        qorclass *k = class_new("bench_link", nullptr, nullptr, sizeof(Link), nullptr, 0);
        class_addmethod(k, M(link_int), "int", ATOM_LONG, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    static Link *heads[kHops + 1] = {};
    if (!heads[hops]) {
        Link *links[kHops];
        for (int i = 0; i < hops; i++) {
            links[i] = static_cast<Link *>(object_alloc(c));
            links[i]->out = intout(links[i]);
        }
        for (int i = 0; i + 1 < hops; i++)
            outlet_add(links[i]->out, links[i + 1]);
        heads[hops] = links[0];
    }
    return heads[hops];
}

struct Direct {
    void *(*fn)(Direct *, qlong);
    Direct *next;
    qlong last;
};

__attribute__((noinline)) void *direct_int(Direct *x, qlong v) {
    x->last = v;
    if (Direct *n = x->next)
        n->fn(n, v + 1);
    CHAIN_BARRIER();
    return nullptr;
}

Direct *direct_chain(int hops) {
    static Direct nodes[kHops + 1][kHops];
    for (int i = 0; i < hops; i++)
        nodes[hops][i] = {direct_int, i + 1 < hops ? &nodes[hops][i + 1] : nullptr, 0};
    return nodes[hops];
}

template <class Run> double hop_ns(Run run, int rounds, int hops) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; i++)
        run();
    std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / (double(rounds) * hops);
}

void BM_DirectChain(benchmark::State &state) {
    const int hops = static_cast<int>(state.range(0));
    Direct *head = direct_chain(hops);
    for (auto _ : state) {
        head->fn(head, 1);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * hops);
    state.counters["ns_per_hop"] = hop_ns([head] { head->fn(head, 1); }, 2000, hops);
}
BENCHMARK(BM_DirectChain)->Arg(kHops)->Arg(12);

void BM_OutletChain(benchmark::State &state) {
    const int hops = static_cast<int>(state.range(0));
    Link *head = outlet_chain(hops);
    Direct *direct = direct_chain(hops);
    for (auto _ : state) {
        link_int(head, 1);
        benchmark::ClobberMemory();
    }
    int rounds = static_cast<int>(std::clamp<int64_t>(state.iterations(), 200, 5000));
    double hop = hop_ns([head] { link_int(head, 1); }, rounds, hops);
    double baseline = hop_ns([direct] { direct->fn(direct, 1); }, rounds, hops);
    state.SetItemsProcessed(state.iterations() * hops);
    state.counters["ns_per_hop"] = hop;
    state.counters["direct_ns_per_hop"] = baseline;
    state.counters["ratio_to_direct"] = hop / baseline;
}
BENCHMARK(BM_OutletChain)->Arg(kHops)->Arg(12);

} // namespace
