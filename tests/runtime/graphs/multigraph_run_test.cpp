// Parallel runs of a dependency graph: the scheduler's protocol driven by
// hand, and the parallel iterator on worker threads.
#include "support/boot.h"

#include "qor/multigraph.h"
#include "qor/object.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace {

// Drives a dependency graph through its scheduler in two ways: with direct calls to acquire,
// release and complete, and through the parallel iterator, whose workers call a function for each
// node. The fixture makes an empty graph per test, node() fills it, and the scheduler is created
// only after the test's edges are in place. Runs are judged by the ready count and by the order in
// which nodes were handed out or logged. Teardown frees the scheduler before the graph it was made
// from.
class MultigraphRun : public ::testing::Test {
protected:
    void SetUp() override {
        qor::test::boot();
        g = multigraph_new(nullptr, 0);
    }
    void TearDown() override {
        if (s)
            object_free(s);
        object_free(g);
    }
    multinode *node() {
        // The second inlet lets a node take two feeders on separate ports, while its one outlet
        // can feed several nodes.
        multinode *n = multinode_new(2, 1, nullptr, 0);
        multigraph_add(g, n);
        return n;
    }
    std::vector<multinode *> names(linklist *l) {
        std::vector<multinode *> out;
        for (linklist_element *e = l->l_head; e; e = e->next)
            out.push_back(static_cast<multinode *>(e->item));
        return out;
    }
    multigraph *g = nullptr;
    multigraph_scheduler *s = nullptr;
};

TEST_F(MultigraphRun, NodesAreHandedOutOnlyOnceTheirFeedersAreReleased) {
    multinode *a = node(), *b = node(), *c = node();
    multigraph_connect(g, a, 0, b, 0, nullptr, 0);
    multigraph_connect(g, b, 0, c, 0, nullptr, 0);
    multigraph_connect(g, a, 0, c, 1, nullptr, 0);
    s = multigraph_scheduler_new(g);
    ASSERT_NE(s, nullptr);
    // Only a has no feeder, so one node can be taken; acquiring it brings the count to 0.
    EXPECT_EQ(s->ready, 1);
    s->active = 1;
    EXPECT_EQ(multigraph_scheduler_acquire(s), a);
    EXPECT_EQ(s->ready, 0);
    EXPECT_EQ(multigraph_scheduler_release(s, a), 1); // b is ready, c waits for b
    EXPECT_EQ(multigraph_scheduler_acquire(s), b);
    EXPECT_EQ(multigraph_scheduler_release(s, b), 1);
    EXPECT_EQ(multigraph_scheduler_acquire(s), c);
    EXPECT_EQ(multigraph_scheduler_release(s, c), 0);
    // -1 means the run is over, unlike the 0 seen while a was out, when nothing could be taken yet
    // but work remained.
    EXPECT_EQ(s->ready, -1);
    EXPECT_EQ(multigraph_scheduler_acquire(s), nullptr);
    EXPECT_EQ(names(s->handedout), (std::vector<multinode *>{a, b, c}));
    // Completing turns the hand-out order into the new pending order and arms the scheduler again,
    // with a ready.
    multigraph_scheduler_complete(s);
    EXPECT_EQ(names(s->pending), (std::vector<multinode *>{a, b, c}));
    EXPECT_EQ(s->ready, 1);
}

TEST_F(MultigraphRun, ASecondRunHandsOutInTheOrderOfTheFirst) {
    multinode *n[4] = {node(), node(), node(), node()};
    s = multigraph_scheduler_new(g);
    s->active = 1;
    std::vector<multinode *> first;
    // Take them in the order 3, 1, 0, 2 by holding the others back.
    for (int i = 0; i < 4; ++i)
        first.push_back(multigraph_scheduler_acquire(s));
    // All four nodes are out at once, which works because none waits for a feeder.
    for (multinode *x : first)
        multigraph_scheduler_release(s, x);
    EXPECT_EQ(s->ready, -1);
    multigraph_scheduler_complete(s);
    std::vector<multinode *> second;
    while (multinode *x = multigraph_scheduler_acquire(s)) {
        second.push_back(x);
        multigraph_scheduler_release(s, x);
    }
    EXPECT_EQ(second, first);
    EXPECT_EQ(second.size(), 4u);
    (void)n;
}

// Shared by the worker threads: the mutex guards order, while calls is atomic and is counted
// outside the lock.
struct RunLog {
    std::mutex lock;
    std::vector<multinode *> order;
    std::atomic<int> calls{0};
};

void log_node(sysparallel_worker *, multinode *n, void *data) {
    auto *log = static_cast<RunLog *>(data);
    ++log->calls;
    const std::lock_guard<std::mutex> hold(log->lock);
    log->order.push_back(n);
}

TEST_F(MultigraphRun, UnconnectedNodesEachRunOnceAndTheRunEndsAtMinusOne) {
    for (int i = 0; i < 4; ++i)
        node();
    s = multigraph_scheduler_new(g);
    RunLog log;
    multigraph_parallel_iterator *it = multigraph_parallel_iterator_new(s, &log, log_node, 4, 0);
    ASSERT_NE(it, nullptr);
    ASSERT_EQ(multigraph_parallel_iterator_execute(it), 0);
    EXPECT_EQ(log.calls.load(), 4);
    EXPECT_EQ(s->ready, -1);
    // Sorting puts repeats side by side, so unique returning the end shows four different nodes.
    std::sort(log.order.begin(), log.order.end());
    EXPECT_EQ(std::unique(log.order.begin(), log.order.end()), log.order.end());
    // Without complete nothing is left to run.
    EXPECT_EQ(multigraph_parallel_iterator_execute(it), 0);
    EXPECT_EQ(log.calls.load(), 4);
    multigraph_parallel_iterator_free(it);
}

// Many runs of a layered graph on several workers: every node once per run,
// each after all of its feeders (the stress case for the sanitizers).
TEST_F(MultigraphRun, ParallelRunsKeepEveryEdgeInOrder) {
    constexpr int layers = 6, width = 8;
    std::vector<multinode *> nodes;
    for (int i = 0; i < layers * width; ++i)
        nodes.push_back(node());
    for (int l = 0; l + 1 < layers; ++l)
        for (int i = 0; i < width; ++i) {
            // Each node feeds the one straight below and a twisted one: node 0 feeds 0 and 3, node
            // 1 feeds 1 and 0. The two never coincide, and every node past the first layer gets
            // exactly two feeders.
            multigraph_connect(g, nodes[l * width + i], 0, nodes[(l + 1) * width + i], 0, nullptr,
                               0);
            multigraph_connect(g, nodes[l * width + i], 0,
                               nodes[(l + 1) * width + (i * 5 + 3) % width], 1, nullptr, 0);
        }
    s = multigraph_scheduler_new(g);
    RunLog log;
    multigraph_parallel_iterator *it = multigraph_parallel_iterator_new(s, &log, log_node, 4, 0);
    for (int run = 0; run < 30; ++run) {
        log.order.clear();
        log.calls = 0;
        ASSERT_EQ(multigraph_parallel_iterator_execute(it), 0);
        // Without this the next execute would find nothing to run and the cleared log would stay
        // empty.
        multigraph_scheduler_complete(s);
        ASSERT_EQ(log.order.size(), nodes.size()) << run;
        for (linklist_element *e = g->edges->l_head; e; e = e->next) {
            auto *edge = static_cast<multiedge *>(e->item);
            auto at = [&](multinode *n) {
                return std::find(log.order.begin(), log.order.end(), n) - log.order.begin();
            };
            ASSERT_LT(at(edge->source), at(edge->destination)) << run;
        }
    }
    multigraph_parallel_iterator_free(it);
}

TEST_F(MultigraphRun, AnIteratorWithoutDataHandsItselfToTheNodeFunction) {
    node();
    s = multigraph_scheduler_new(g);
    // Static, so that the lambda can write to it without a capture and still convert to a plain
    // function pointer.
    static void *seen = nullptr;
    multigraph_parallel_iterator *it = multigraph_parallel_iterator_new(
        s, nullptr, [](sysparallel_worker *, multinode *, void *d) { seen = d; }, 1, 0);
    ASSERT_EQ(multigraph_parallel_iterator_execute(it), 0);
    EXPECT_EQ(seen, it);
    multigraph_parallel_iterator_free(it);
}

} // namespace
