// One int through a chain of 1,000 "+ 1" object boxes made from their
// text in a patcher and joined by patch lines, against the same chain of
// 1,000 nodes that call the next through a C++ function pointer, in the
// same run. The requirement is a ratio of at most 6: a patch of small
// arithmetic objects may cost a few plain calls per object, not more.
#include "bench/bench_patcher.h"
#include "bench/bench_ratio.h"
#include "bench/bench_smoke.h"
#include "bench/bench_sink.h"

#include "objects/objects_entries.h"
#include "objects/operators/int_math.h"
#include "patcher/lines/patcher_lines.h"
#include "support/object_box.h"

#include "qor/class.h"
#include "qor/inout.h"
#include "qor/jbox.h"
#include "qor/legacy.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

// Neither chain may turn its calls into jumps: both stay nested calls.
#define CHAIN_BARRIER() __asm__ __volatile__("" ::: "memory")

// ---- the chain of boxes ----

using qor::bench::Sink;

struct BoxChain {
    int length = 0;
    object *patcher = nullptr;
    outlet *entry = nullptr; // joined to the first box, as a patch line would be
    Sink *sink = nullptr;
};

// Made once and kept, like a loaded patch: plain static storage, which no
// destructor empties before the leak check at exit.
BoxChain &box_chain(int length) {
    static BoxChain chain;
    if (chain.length == length)
        return chain;
    obj2_init();
    chain.length = length;
    chain.patcher = qor::bench::new_patcher();
    object *previous = nullptr;
    object *first = nullptr;
    for (int i = 0; i < length; ++i) {
        object *box = qor::test::make_object_box(chain.patcher, "+ 1");
        if (previous)
            jpatcher_connectobj(chain.patcher, previous, 0, box, 0, 0, 0, 0);
        else
            first = box;
        previous = box;
    }
    chain.sink = qor::bench::sink_new();
    outlet_add(outlet_nth(jbox_get_object(previous), 0), chain.sink);
    chain.entry = intout(nullptr);
    outlet_add(chain.entry, jbox_get_object(first));
    return chain;
}

// ---- the chain of function pointers ----

struct Node {
    void (*fn)(Node *, int64_t);
    Node *next;
    int64_t right;
    int64_t last;
};

__attribute__((noinline)) void node_add(Node *x, int64_t v) {
    const int64_t result = qor::objects::wrap_add(v, x->right);
    if (Node *n = x->next)
        n->fn(n, result);
    else
        x->last = result;
    CHAIN_BARRIER();
}

std::vector<Node> &node_chain(int length) {
    static std::vector<Node> nodes;
    nodes.assign(size_t(length), Node{node_add, nullptr, 1, 0});
    for (int i = 0; i + 1 < length; ++i)
        nodes[size_t(i)].next = &nodes[size_t(i) + 1];
    return nodes;
}

void BM_OperatorChain(benchmark::State &state) {
    const int length = qor::bench::sized(1000, 100);
    constexpr int kPasses = 20; // per timing, so that each lasts well above the clock's grain
    BoxChain &boxes = box_chain(length);
    std::vector<Node> &nodes = node_chain(length);
    Node *head = nodes.data();
    qor::bench::RatioTimer timer(state, double(length) * kPasses, "object", "function_pointer");
    for (auto _ : state) {
        // Processor time: on a busy machine wall time mostly measures
        // being preempted, and the longer side would pay for it more.
        const double ours = qor::bench::thread_seconds([&] {
            for (int i = 0; i < kPasses; ++i)
                outlet_int(boxes.entry, i);
        });
        const double theirs = qor::bench::thread_seconds([&] {
            for (int i = 0; i < kPasses; ++i)
                head->fn(head, i);
        });
        benchmark::DoNotOptimize(boxes.sink->last);
        benchmark::DoNotOptimize(nodes.back().last);
        timer.add(ours, theirs);
    }
    if (boxes.sink->last != nodes.back().last)
        state.SkipWithError("the two chains computed different results");
}
BENCHMARK(BM_OperatorChain)->UseManualTime();

} // namespace
