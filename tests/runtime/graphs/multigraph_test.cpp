// Dependency graphs: edge bookkeeping, the source and sink lists, refused
// cycles, notifications, walks and the dependency order.
#include "core/classes/class_record.h"
#include "support/boot.h"

#include "qor/class.h"
#include "qor/multigraph.h"
#include "qor/object.h"
#include "qor/registry.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Exercises the calls that shape a graph and checks what they leave behind: node counts, the
// source, sink and edge lists, the notifications sent, and the walks and orders derived from the
// edges. The fixture gives each test an empty graph, node() adds nodes to it, and items() copies a
// list into a vector so that content and order are compared together. A listener attached to the
// graph records the name of each message in a vector owned by the test, which must therefore
// outlive the attachment.
struct Listener {
    object ob;
    std::vector<std::string> *heard;
};

void *listener_notify(Listener *x, symbol *, symbol *msg, void *, void *) {
    x->heard->push_back(msg->name);
    return nullptr;
}

qorclass *listener_class() {
    // The static initialiser runs once, so the class is registered a single time however often it
    // is asked for.
    static qorclass *c = [] {
        qorclass *k = class_new("graph_test_listener", nullptr, nullptr, sizeof(Listener),
                                nullptr, 0, 0);
        class_addmethod(k, qor::as_method(listener_notify), "notify", ATOM_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// A null list reads as empty and null items are skipped, so the vector can be shorter than the
// list.
std::vector<multinode *> items(linklist *l) {
    std::vector<multinode *> out;
    for (linklist_element *e = l ? l->l_head : nullptr; e; e = e->next)
        if (e->item)
            out.push_back(static_cast<multinode *>(e->item));
    return out;
}

class Multigraph : public ::testing::Test {
protected:
    void SetUp() override {
        qor::test::boot();
        g = multigraph_new(nullptr, 0);
        ASSERT_NE(g, nullptr);
    }
    // The tests leave the nodes still in the graph to this call; one that was removed has to be
    // freed by the test.
    void TearDown() override { object_free(g); }

    // A node of one inlet and one outlet, added to the graph.
    multinode *node() {
        multinode *n = multinode_new(1, 1, nullptr, 0);
        multigraph_add(g, n);
        return n;
    }

    multigraph *g = nullptr;
};

TEST_F(Multigraph, EdgesCountAndMoveNodesOutOfTheSourceAndSinkLists) {
    multinode *a = node(), *b = node(), *c = node();
    // Without edges every node is both a source and a sink, in the order added.
    EXPECT_EQ(items(g->sources), (std::vector<multinode *>{a, b, c}));
    EXPECT_EQ(items(g->sinks), (std::vector<multinode *>{a, b, c}));
    ASSERT_EQ(multigraph_connect(g, a, 0, b, 0, nullptr, 0), 0);
    ASSERT_EQ(multigraph_connect(g, b, 0, c, 0, nullptr, 0), 0);
    // This edge shares c's inlet 0 with the one from b: an inlet holds a list of edges, not just
    // one.
    ASSERT_EQ(multigraph_connect(g, a, 0, c, 0, nullptr, 0), 0);
    EXPECT_EQ(a->outgoing, 2);
    EXPECT_EQ(c->incoming, 2);
    EXPECT_EQ(b->incoming + b->outgoing, 2);
    EXPECT_EQ(items(g->sources), (std::vector<multinode *>{a}));
    EXPECT_EQ(items(g->sinks), (std::vector<multinode *>{c}));
    EXPECT_EQ(linklist_getsize(g->edges), 3);
    EXPECT_EQ(linklist_getsize(c->inlets[0]), 2);

    ASSERT_EQ(multigraph_disconnect(g, b, 0, c, 0), 0);
    EXPECT_EQ(multigraph_disconnect(g, b, 0, c, 0), -1);
    // b has lost its only outgoing edge and joins the end of the sinks. c still hears a, so it
    // does not become a source.
    EXPECT_EQ(items(g->sinks), (std::vector<multinode *>{c, b}));
    EXPECT_EQ(c->incoming, 1);
    EXPECT_EQ(linklist_getsize(g->edges), 2);
}

TEST_F(Multigraph, ConnectionsClosingACycleOrBadPortsAreRefusedAndChangeNothing) {
    multinode *a = node(), *b = node(), *c = node();
    ASSERT_EQ(multigraph_connect(g, a, 0, b, 0, nullptr, 0), 0);
    ASSERT_EQ(multigraph_connect(g, b, 0, c, 0, nullptr, 0), 0);
    struct Case {
        multinode *from;
        qlong outlet;
        multinode *to;
        qlong inlet;
        qerr result;
    };
    // With a -> b -> c in place, b to a closes a loop directly and c to a closes one through b.
    // The nodes have only port 0, so 1 and -1 are both out of range.
    const Case cases[] = {
        {b, 0, a, 0, -1},       {c, 0, a, 0, -1},      {a, 0, a, 0, -1}, // cycles, itself
        {a, 1, c, 0, -1},       {a, 0, c, -1, -1},     {a, -1, c, 0, -1}, // ports
        {nullptr, 0, c, 0, -1}, {a, 0, nullptr, 0, -1}};
    for (const Case &k : cases)
        EXPECT_EQ(multigraph_connect(g, k.from, k.outlet, k.to, k.inlet, nullptr, 0), k.result)
            << k.outlet << " " << k.inlet;
    // The relaxed call answers 0 for a null source, yet the edge count below shows that nothing
    // was added.
    EXPECT_EQ(multigraph_connect_relaxed(g, nullptr, 0, c, 0, nullptr, 0), 0);
    EXPECT_EQ(linklist_getsize(g->edges), 2);
    EXPECT_EQ(a->outgoing + a->incoming, 1);
    EXPECT_EQ(items(g->sources), (std::vector<multinode *>{a}));
    EXPECT_TRUE(multinode_hasdescendant(a, c));
    EXPECT_FALSE(multinode_hasdescendant(c, a));
}

TEST_F(Multigraph, RemovingANodeDisconnectsEachEdgeThenNotifiesRemove) {
    std::vector<std::string> heard;
    auto *l = static_cast<Listener *>(object_alloc(listener_class()));
    l->heard = &heard;
    // Attached before the first node is made, so the four adds are heard too.
    ASSERT_EQ(object_attach_byptr_register(l, g, gensym("nobox")), 0);
    multinode *a = node(), *b = node(), *c = node(), *d = node();
    multigraph_connect(g, a, 0, b, 0, nullptr, 0);
    multigraph_connect(g, b, 0, c, 0, nullptr, 0);
    multigraph_connect(g, b, 0, d, 0, nullptr, 0);
    EXPECT_EQ(heard, (std::vector<std::string>{"add", "add", "add", "add", "connect", "connect",
                                               "connect"}));
    heard.clear();
    // The result is the number of edges taken away: one from a, and one each to c and d.
    EXPECT_EQ(multigraph_remove(g, b), 3);
    EXPECT_EQ(heard, (std::vector<std::string>{"disconnect", "disconnect", "disconnect",
                                               "remove"}));
    EXPECT_EQ(items(g->sources), (std::vector<multinode *>{a, c, d}));
    // c and d were sinks already; a is appended once its only outgoing edge goes.
    EXPECT_EQ(items(g->sinks), (std::vector<multinode *>{c, d, a}));
    EXPECT_EQ(linklist_getsize(g->edges), 0);
    EXPECT_EQ(b->incoming + b->outgoing, 0);
    // Detached here because TearDown frees the graph later, when heard no longer exists.
    object_detach_byptr(l, g);
    object_free(l);
    object_free(b);
}

TEST_F(Multigraph, ResizingKeepsThePortsThatRemain) {
    multinode *a = node(), *b = node();
    multinode_resizeio(a, 3, 2);
    ASSERT_EQ(multigraph_connect(g, a, 1, b, 0, nullptr, 0), 0);
    // Remembered to show that resizing keeps the same list object for a surviving port instead of
    // building a new one.
    linklist *kept = a->outlets[1];
    // A negative count is answered with -1 but taken as 0 inlets, and the outlets still grow from
    // 2 to 3.
    EXPECT_EQ(multinode_resizeio(a, -4, 3), -1);
    EXPECT_EQ(a->numinlets, 0);
    EXPECT_EQ(a->numoutlets, 3);
    EXPECT_EQ(a->outlets[1], kept);
    EXPECT_EQ(linklist_getsize(a->outlets[1]), 1);
    EXPECT_EQ(linklist_getsize(a->outlets[2]), 0);
}

TEST_F(Multigraph, FreeingANodeTakesItsEdgesOutOfItsNeighboursAndFreesItsData) {
    // These nodes belong to no graph, so the test frees them and their edge itself.
    multinode *a = multinode_new(0, 1, sysmem_newptr(16), LINKLIST_RAWMEMORY);
    multinode *b = multinode_new(1, 0, nullptr, 0);
    multiedge *e = multinode_connect(a, 0, b, 0, sysmem_newptr(8), LINKLIST_RAWMEMORY);
    ASSERT_NE(e, nullptr);
    object_free(a); // the sanitizer sees the data freed
    EXPECT_EQ(linklist_getsize(b->inlets[0]), 0);
    // The edge outlives its source node: freeing a only unhooked it from b, so it is freed on its
    // own, along with its data.
    object_free(e);
    object_free(b);
}

qlong collect(void *item, void *arg) {
    static_cast<std::vector<void *> *>(arg)->push_back(item);
    return 0;
}

TEST_F(Multigraph, WalksFollowTheirFlags) {
    // a -> b -> d, a -> c -> d
    multinode *a = node(), *b = node(), *c = node(), *d = node();
    multigraph_connect(g, a, 0, b, 0, nullptr, 0);
    multigraph_connect(g, a, 0, c, 0, nullptr, 0);
    multigraph_connect(g, b, 0, d, 0, nullptr, 0);
    multigraph_connect(g, c, 0, d, 0, nullptr, 0);
    int tag = 7;
    a->data = &tag;
    // tag lives on the stack, so it must not carry LINKLIST_RAWMEMORY, the flag for data that is
    // freed with its node.
    a->flags = LINKLIST_DATA;
    struct Case {
        multinode *start;
        qlong flags;
        std::vector<void *> expected;
    };
    // Walks go depth first, so d turns up once through b and once through c unless UNIQUE is set.
    // With DATA the callback gets the node's data, null where there is none. UNIQUE then compares
    // what is handed out, not the nodes: upstream from d, b gives null, a gives the tag, and c's
    // null is dropped as a repeat.
    const Case cases[] = {
        {a, 0, {b, d, c, d}},
        {a, MULTINODE_WALK_UNIQUE, {b, d, c}},
        {a, MULTINODE_WALK_SHALLOW, {b, c}},
        {a, MULTINODE_WALK_INCLUSIVE | MULTINODE_WALK_UNIQUE, {a, b, d, c}},
        {a, MULTINODE_WALK_INCLUSIVE | MULTINODE_WALK_DATA | MULTINODE_WALK_SHALLOW,
         {&tag, nullptr, nullptr}},
        {d, MULTINODE_WALK_UPSTREAM, {b, a, c, a}},
        {d, MULTINODE_WALK_UPSTREAM | MULTINODE_WALK_UNIQUE | MULTINODE_WALK_DATA,
         {nullptr, &tag}},
    };
    for (const Case &k : cases) {
        std::vector<void *> got;
        multinode_iterfun(k.start, k.flags, collect, &got);
        EXPECT_EQ(got, k.expected) << "flags " << k.flags;
    }
    std::vector<void *> edges;
    multinode_iterfun(a, MULTINODE_WALK_EDGES | MULTINODE_WALK_SHALLOW, collect, &edges);
    ASSERT_EQ(edges.size(), 2u);
    // Edges come in the order they were connected, so the second is a to c.
    EXPECT_EQ(static_cast<multiedge *>(edges[1])->destination, c);
}

TEST_F(Multigraph, DependencyOrderPutsEveryNodeAfterItsFeeders) {
    multinode *a = node(), *b = node(), *c = node();
    // c's inlet hears a before b: b must still come before c, a first.
    multigraph_connect(g, a, 0, c, 0, nullptr, 0);
    multigraph_connect(g, b, 0, c, 0, nullptr, 0);
    multigraph_connect(g, a, 0, b, 0, nullptr, 0);
    // Starts non-null to prove that a successful call clears it.
    multinode *cycle = a;
    linklist *order = multigraph_dependency_chain(g, &cycle);
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(cycle, nullptr);
    EXPECT_EQ(items(order), (std::vector<multinode *>{a, b, c}));
    object_free(order);
    // The chain of one node holds what feeds it and then the node itself; c, which lies
    // downstream, is left out.
    linklist *up = multinode_dependency_chain(b, nullptr);
    EXPECT_EQ(items(up), (std::vector<multinode *>{a, b}));
    object_free(up);
}

TEST_F(Multigraph, ALayeredGraphOrdersEveryEdgeForward) {
    // 40 layers of 10; each node feeds three of the next layer, in a
    // twisted pattern. Deep layered graphs are where a careless order
    // takes exponential time.
    constexpr int layers = 40, width = 10;
    std::vector<multinode *> nodes;
    for (int i = 0; i < layers * width; ++i)
        nodes.push_back(node());
    // Node i of layer l feeds (i * k + l) % 10 in the next layer: node 4 of layer 2 feeds 6, 4 and
    // 0 of layer 3. Edges only go one layer down, so no cycle can arise.
    for (int l = 0; l + 1 < layers; ++l)
        for (int i = 0; i < width; ++i)
            for (int k : {1, 3, 7})
                multigraph_connect(g, nodes[l * width + i], 0,
                                   nodes[(l + 1) * width + (i * k + l) % width], 0, nullptr, 0);
    linklist *order = multigraph_dependency_chain(g, nullptr);
    ASSERT_NE(order, nullptr);
    std::vector<multinode *> seq = items(order);
    // Checked first because the search below places a missing node at the end, where a lost
    // destination would still seem to follow its source.
    ASSERT_EQ(seq.size(), nodes.size());
    for (linklist_element *e = g->edges->l_head; e; e = e->next) {
        auto *edge = static_cast<multiedge *>(e->item);
        auto pos = [&](multinode *n) { return std::find(seq.begin(), seq.end(), n); };
        EXPECT_LT(pos(edge->source), pos(edge->destination));
    }
    object_free(order);
}

TEST_F(Multigraph, ACycleMadeRelaxedGivesNoOrderAndNamesWhereItCloses) {
    multinode *a = node(), *b = node(), *c = node(), *s = node();
    multigraph_connect(g, a, 0, b, 0, nullptr, 0);
    multigraph_connect(g, b, 0, c, 0, nullptr, 0);
    multigraph_connect(g, c, 0, s, 0, nullptr, 0);
    // The plain connect would refuse this edge, since a already reaches c.
    ASSERT_EQ(multigraph_connect_relaxed(g, c, 0, a, 0, nullptr, 0), 0);
    multinode *cycle = nullptr;
    EXPECT_EQ(multigraph_dependency_chain(g, &cycle), nullptr);
    // s hangs off the loop without being part of it, so it must not be named; which of the other
    // three is reported is left open.
    EXPECT_TRUE(cycle == a || cycle == b || cycle == c);
    // A loop no sink reaches, and a node joined to itself.
    multigraph *h = multigraph_new(nullptr, 0);
    multinode *x = multinode_new(1, 1, nullptr, 0), *y = multinode_new(1, 1, nullptr, 0);
    multigraph_add(h, x);
    multigraph_add(h, y);
    // Once joined, x and y each have a feeder and a follower, so neither is a source or a sink and
    // the loop must be found without starting from one.
    multigraph_connect_relaxed(h, x, 0, y, 0, nullptr, 0);
    multigraph_connect_relaxed(h, y, 0, x, 0, nullptr, 0);
    // Reset so that the node named by the earlier call cannot satisfy the check.
    cycle = nullptr;
    EXPECT_EQ(multigraph_dependency_chain(h, &cycle), nullptr);
    EXPECT_NE(cycle, nullptr);
    object_free(h);
    multinode *self = multinode_new(1, 1, nullptr, 0);
    // Connecting nodes directly, outside a graph, accepts the self-loop that multigraph_connect
    // refuses.
    multiedge *loop = multinode_connect(self, 0, self, 0, nullptr, 0);
    cycle = nullptr;
    EXPECT_EQ(multinode_dependency_chain(self, &cycle), nullptr);
    EXPECT_EQ(cycle, self);
    object_free(self);
    object_free(loop);
}

} // namespace
