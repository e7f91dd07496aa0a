// Cost of one hop along a chain of 100 objects, each passing an int from
// its "int" outlet to the next object, against a chain of 100 C functions
// that call the next through a function pointer. Each benchmark reports
// nanoseconds per hop and, for the outlet chain, its ratio to the direct
// chain measured in the same run.
#include "qor/inout.h"
#include "qor/legacy.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace {

constexpr int kHops = 100;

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

// The objects live as long as the process, like a loaded patch.
Link *outlet_chain() {
    static Link *head = [] {
        qorclass *c = class_new("bench_link", nullptr, nullptr, sizeof(Link), nullptr, 0);
        class_addmethod(c, M(link_int), "int", ATOM_LONG, 0);
        class_register(gensym("nobox"), c);
        Link *links[kHops];
        for (Link *&x : links) {
            x = static_cast<Link *>(object_alloc(c));
            x->out = intout(x);
        }
        for (int i = 0; i + 1 < kHops; i++)
            outlet_add(links[i]->out, links[i + 1]);
        return links[0];
    }();
    return head;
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

Direct *direct_chain() {
    static Direct nodes[kHops];
    for (int i = 0; i < kHops; i++)
        nodes[i] = {direct_int, i + 1 < kHops ? &nodes[i + 1] : nullptr, 0};
    return nodes;
}

template <class Run> double hop_ns(Run run, int rounds) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; i++)
        run();
    std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / (double(rounds) * kHops);
}

void BM_DirectChain(benchmark::State &state) {
    Direct *head = direct_chain();
    for (auto _ : state) {
        head->fn(head, 1);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kHops);
    state.counters["ns_per_hop"] = hop_ns([head] { head->fn(head, 1); }, 2000);
}
BENCHMARK(BM_DirectChain);

void BM_OutletChain(benchmark::State &state) {
    Link *head = outlet_chain();
    Direct *direct = direct_chain();
    for (auto _ : state) {
        link_int(head, 1);
        benchmark::ClobberMemory();
    }
    int rounds = static_cast<int>(std::clamp<int64_t>(state.iterations(), 200, 5000));
    double hop = hop_ns([head] { link_int(head, 1); }, rounds);
    double baseline = hop_ns([direct] { direct->fn(direct, 1); }, rounds);
    state.SetItemsProcessed(state.iterations() * kHops);
    state.counters["ns_per_hop"] = hop;
    state.counters["direct_ns_per_hop"] = baseline;
    state.counters["ratio_to_direct"] = hop / baseline;
}
BENCHMARK(BM_OutletChain);

} // namespace
