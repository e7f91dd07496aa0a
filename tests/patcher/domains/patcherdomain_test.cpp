// Patcher domains: one graph per patcher and domain, freed with its last
// node; patch lines kept as edges through "patchlineupdate" (made, deleted,
// moved), in right-to-left order by where they end; cycles refused and
// reported; the inlet and outlet arrays; the namespace and class set-up.
#include "tests/patcher/patcher_fixture.h"

#include "core/classes/class_record.h"

#include "patcher/lines/patcher_lines.h"
#include "patcher/patchers/class_factory.h"
#include "support/post_capture.h"

#include "qor/inout.h"
#include "qor/message.h"
#include "qor/patcherdomain.h"
#include "qor/patchline.h"
#include "qor/multigraph.h"
#include "qor/registry.h"

#include <atomic>
#include <map>
#include <vector>

namespace {

using qor::test::M;
using qor::test::PatcherTest;
using qor::test::PostCapture;

// gensym gives one pointer per name, so the getters below can compare domains by pointer.
symbol *domain() { return gensym("testdomain"); }

// A member of a domain family: one node, two inlets and two outlets.
struct DomainBox {
    // Must stay the first member: the same address is used as object, jbox and DomainBox, and the
    // node's data pointer is cast straight back to DomainBox.
    jbox b;
    // Made in member() and released in domainbox_free; its data points back to this box, which is
    // how order() gets from an edge to a box.
    multinode *node;
    // Shared with the other members in the same patcher. It is not freed here, since it goes with
    // its last node.
    multigraph *graph;
    // Proxies followed by a null. The leftmost inlet is the object's own and has no entry, so two
    // inlets give one proxy.
    void **inlets;
    // Outlets followed by a null, one entry for each outlet, so two outlets give two entries.
    void **outlets;
    qlong inletnum;
};

void *get_domain(DomainBox *, qlong, qlong) { return domain(); }
// Null for a foreign domain, so the box is a member of "testdomain" alone.
void *get_node(DomainBox *x, symbol *d, qlong, qlong) { return d == domain() ? x->node : nullptr; }
void *get_graph(DomainBox *x, symbol *d) { return d == domain() ? x->graph : nullptr; }

// The box part goes first, while the node and both arrays still exist, so get_node and get_graph
// can still answer anything asked during it. The arrays freed are those the fields hold now, so a
// test that resizes one must store the new pointer back.
void domainbox_free(DomainBox *x) {
    jbox_free(&x->b);
    patcherdomain_node_free(&x->b.b_ob, domain(), x->node);
    patcherdomain_freeinlets(&x->b.b_ob, x->inlets);
    patcherdomain_freeoutlets(&x->b.b_ob, x->outlets);
}

// The static local makes the class once per process, however many boxes the tests allocate.
qorclass *domainbox_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("domain_test_box", nullptr, M(domainbox_free), sizeof(DomainBox),
                                nullptr, 0);
        // The patcherdomain functions know a box only through these three answers: its domain, its
        // node and its graph. A box lacking them is outside every domain, as the plain box in a
        // later test shows.
        class_addmethod(k, M(get_domain), "patcherdomain_getdomain", ATOM_CANT, 0);
        class_addmethod(k, M(get_node), "patcherdomain_getmultinode", ATOM_CANT, 0);
        class_addmethod(k, M(get_graph), "patcherdomain_getmultigraph", ATOM_CANT, 0);
        // The stock handler is what turns patch lines into graph edges.
        class_addmethod(k, M(patcherdomain_simple_patchlineupdate), "patchlineupdate", ATOM_CANT,
                        0);
        jbox_initclass(k, 0);
        return k;
    }();
    return c;
}

class Domains : public PatcherTest {
protected:
    // Builds a box by hand in the order its parts depend on each other: patcher, box, position,
    // inlets and outlets, then the node with matching counts.
    DomainBox *member(object *p, double x = 0, double y = 0) {
        auto *b = static_cast<DomainBox *>(object_alloc(domainbox_class()));
        // The patcher is stored before anything else is set up, because the graph is chosen by
        // patcher and domain.
        object_obex_store(b, gensym("#P"), p);
        jbox_new(&b->b, JBOX_DRAWFIRSTIN, 0, nullptr);
        b->b.b_patching_rect[0] = x;
        b->b.b_patching_rect[1] = y;
        patcherdomain_makeinlets(ob(b), 2, &b->inlets, &b->inletnum);
        patcherdomain_makeoutlets(ob(b), 2, &b->outlets, nullptr);
        // Also fills in b->graph, with a new graph for the patcher's first member and the existing
        // one for later members.
        b->node = patcherdomain_node_new(ob(b), domain(), 2, 2, &b->graph);
        return b;
    }
    static object *ob(DomainBox *b) { return &b->b.b_ob; }
    object *line(object *p, DomainBox *from, qlong outlet, DomainBox *to, qlong inlet) {
        return jpatchline_new(p, ob(from), outlet, ob(to), inlet);
    }
    // The destinations of an outlet's edges, in the outlet's order.
    static std::vector<DomainBox *> order(DomainBox *b, qlong outlet) {
        // Follows the outlet's own edge list from its head. Each edge leads to a destination node,
        // whose data is the box that made it.
        std::vector<DomainBox *> out;
        for (linklist_element *e = b->node->outlets[outlet]->l_head; e; e = e->next)
            out.push_back(static_cast<DomainBox *>(
                static_cast<multiedge *>(e->item)->destination->data));
        return out;
    }
    // Counts the edges of the whole graph, not those of one box.
    static qlong edges(multigraph *g) { return linklist_getsize(g->edges); }
};

TEST_F(Domains, OneGraphPerPatcherAndDomainGoesWithItsLastNode) {
    object *p = patcher(), *q = patcher();
    DomainBox *a = member(p), *b = member(p), *c = member(q);
    ASSERT_TRUE(a->node && a->graph);
    EXPECT_EQ(a->graph, b->graph);
    EXPECT_NE(a->graph, c->graph);
    // The graph can be found from a member and the domain name; a domain without nodes in this
    // patcher gives null, as the next check shows.
    EXPECT_EQ(patcherdomain_graph(ob(a), domain()), a->graph);
    EXPECT_EQ(patcherdomain_graph(ob(a), gensym("otherdomain")), nullptr);
    EXPECT_EQ(a->node->data, ob(a));
    // Two nodes, a and b; c sits in the other patcher's graph.
    EXPECT_EQ(linklist_getsize(a->graph->nodes), 2);

    // b still has a node, so the graph must outlive a. Freeing b next removes the last node and
    // the graph with it.
    object_free(ob(a));
    EXPECT_EQ(patcherdomain_graph(ob(b), domain()), b->graph);
    object_free(ob(b));
    EXPECT_EQ(patcherdomain_graph(ob(c), domain()), c->graph); // the other patcher's
    DomainBox *d = member(p);
    EXPECT_EQ(linklist_getsize(d->graph->nodes), 1); // a new graph
    object_free(ob(d));
    object_free(ob(c));
}

TEST_F(Domains, LinesBecomeEdgesOrderedRightToLeftByWhereTheyEnd) {
    object *p = patcher();
    DomainBox *src = member(p, 0, 0);
    DomainBox *at100 = member(p, 100, 50), *at300 = member(p, 300, 50), *at200 = member(p, 200, 50);
    object *l100 = line(p, src, 0, at100, 0);
    line(p, src, 0, at300, 0);
    // This line ends at the right inlet of its box, yet the box's place still puts it between the
    // ends at 300 and 100.
    line(p, src, 0, at200, 1);
    ASSERT_EQ(edges(src->graph), 3);
    EXPECT_EQ(order(src, 0), (std::vector<DomainBox *>{at300, at200, at100}));

    // Moving a box re-sorts its outlet's edges.
    at100->b.b_patching_rect[0] = 400;
    // The rectangle was written directly, so the line has to be told that its box moved before the
    // edges are sorted again. With x now 400, at100 moves from last to first.
    jpatchline_updateifconnected_func(l100, ob(at100));
    EXPECT_EQ(order(src, 0), (std::vector<DomainBox *>{at100, at300, at200}));
    // At the same x the lower end comes first.
    at200->b.b_patching_rect[0] = 300;
    at200->b.b_patching_rect[1] = 90;
    // Tells each line in the patcher that its destination box moved; the three spare arguments are
    // not used.
    jpatcher_applytolines(p, [](object *l, void *, void *, void *) {
        jpatchline_updateifconnected_func(l, jpatchline_get_box2(l));
    }, nullptr, nullptr, nullptr);
    EXPECT_EQ(order(src, 0), (std::vector<DomainBox *>{at100, at200, at300}));

    object_free(l100); // deleting the line takes its edge
    EXPECT_EQ(edges(src->graph), 2);
    // The remaining two edges keep their order when one is taken out.
    EXPECT_EQ(order(src, 0), (std::vector<DomainBox *>{at200, at300}));
}

TEST_F(Domains, ALineThatWouldCloseACycleIsRefusedAndReported) {
    object *p = patcher();
    DomainBox *a = member(p), *b = member(p), *c = member(p);
    line(p, a, 0, b, 0);
    line(p, b, 1, c, 1);
    // With a to b to c in place, a direct line from a to c only runs the same way and is accepted.
    // From c to a would close the loop, and a box to itself is the shortest loop.
    EXPECT_EQ(patcherdomain_simple_connectionaccept(ob(a), ob(c), 0, 0), 1);
    EXPECT_EQ(patcherdomain_simple_connectionaccept(ob(c), ob(a), 0, 0), 0);
    EXPECT_EQ(patcherdomain_simple_connectionaccept(ob(a), ob(a), 1, 1), 0);
    PostCapture posts;
    line(p, c, 0, a, 1);
    // The refused line adds no edge, so the count stays at the two made above.
    EXPECT_EQ(edges(a->graph), 2);
    EXPECT_TRUE(posts.contains("infinite loop connecting outlet 0 to (domain_test_box) inlet 1"));
    // Only the call at the source end acts.
    EXPECT_EQ(patcherdomain_simple_patchlineupdate(ob(b), nullptr, 1, ob(a), 1, ob(b), 1), 0);
    // The call above was addressed to b, the destination. The edge from a's outlet 1 to b's inlet
    // 1 would close no cycle, so only the wrong end being asked keeps the count at 2.
    EXPECT_EQ(edges(a->graph), 2);
}

// The graph the patch lines made is what a domain runs on its workers:
// four workers over a diamond lattice run every box once, each after the
// boxes its lines come from (run under the thread checker too).
TEST_F(Domains, ThePatchersGraphRunsOnWorkersInLineOrder) {
    object *p = patcher();
    constexpr int layers = 6, width = 4;
    std::vector<DomainBox *> boxes;
    for (int i = 0; i < layers * width; i++)
        boxes.push_back(member(p, 60.0 * (i % width), 40.0 * (i / width)));
    // Stops one layer early, since the last layer has nothing below it.
    for (int l = 0; l + 1 < layers; l++)
        for (int i = 0; i < width; i++) {
            line(p, boxes[l * width + i], 0, boxes[(l + 1) * width + i], 0);
            // The second line goes one column to the right and wraps, so column 3 feeds column 0.
            // Every box below the first layer therefore waits for two others.
            line(p, boxes[l * width + i], 1, boxes[(l + 1) * width + (i + 1) % width], 1);
        }
    multigraph *g = boxes[0]->graph;
    // Five gaps between layers, four boxes each and two lines per box: 40 edges.
    ASSERT_EQ(edges(g), 2 * (layers - 1) * width);

    struct Run {
        // Hands out increasing tickets, so comparing two tickets tells which box ran first.
        std::atomic<int> clock{0};
        std::map<multinode *, int> slot; // filled before the run, read only during it
        // Atomics can be neither copied nor moved, so the vector gets its full size in the
        // constructor and never grows.
        std::vector<std::atomic<int>> at;
        explicit Run(size_t n) : at(n) {}
    } run(boxes.size());
    for (size_t i = 0; i < boxes.size(); i++)
        run.slot[boxes[i]->node] = static_cast<int>(i);
    for (auto &a : run.at)
        a.store(-1);
    // Made once the lines are all in place, so it covers the whole lattice.
    multigraph_scheduler *s = multigraph_scheduler_new(g);
    multigraph_parallel_iterator *it = multigraph_parallel_iterator_new(
        s, &run,
        [](sysparallel_worker *, multinode *n, void *data) {
            auto *r = static_cast<Run *>(data);
            // Tickets run from 1 to 24, and -1 means not run. The map is read with at(), because
            // operator[] could insert while other workers read.
            r->at[r->slot.at(n)].store(r->clock.fetch_add(1) + 1);
        },
        4, 0);
    ASSERT_TRUE(it);
    // The same scheduler and iterator serve all three passes; only the clock and tickets are
    // reset.
    for (int pass = 0; pass < 3; pass++) {
        run.clock = 0;
        for (auto &a : run.at)
            a.store(-1);
        ASSERT_EQ(multigraph_parallel_iterator_execute(it), QERR_NONE);
        multigraph_scheduler_complete(s);
        // A source that never ran would keep -1 and pass the comparisons below, so the count of 24
        // has to be checked too.
        EXPECT_EQ(run.clock.load(), layers * width);
        for (int l = 0; l + 1 < layers; l++)
            for (int i = 0; i < width; i++) {
                const int from = run.at[l * width + i].load();
                EXPECT_LT(from, run.at[(l + 1) * width + i].load());
                EXPECT_LT(from, run.at[(l + 1) * width + (i + 1) % width].load());
            }
    }
    // The iterator was built on the scheduler, so it goes first.
    multigraph_parallel_iterator_free(it);
    object_free(s);
}

TEST_F(Domains, AnObjectOutsideAnyDomainChangesNothing) {
    object *p = patcher();
    DomainBox *a = member(p);
    qor::test::TestBox *plain = box(p);
    PostCapture quiet; // the plain box understands none of the domain messages
    EXPECT_EQ(patcherdomain_simple_connectionaccept(ob(a), &plain->b.b_ob, 0, 0), 0);
    // Zero means no error here: the update is ignored and no edge appears.
    EXPECT_EQ(patcherdomain_simple_patchlineupdate(ob(a), nullptr, 1, ob(a), 0, &plain->b.b_ob,
                                                   0),
              0);
    EXPECT_EQ(edges(a->graph), 0);
}

TEST_F(Domains, InletArraysHoldProxiesLeftmostFirst) {
    object *p = patcher();
    DomainBox *x = member(p);
    void **inlets = nullptr;
    qlong number = 0;
    // member() already gave the box two inlets. They are removed, and the field cleared, so that
    // the counts below start from the object's own inlet alone.
    patcherdomain_freeinlets(ob(x), x->inlets);
    x->inlets = nullptr;
    // One inlet is the object's own, so this succeeds without making an array.
    EXPECT_EQ(patcherdomain_makeinlets(ob(x), 1, &inlets, &number), 0);
    EXPECT_EQ(inlets, nullptr);
    ASSERT_EQ(patcherdomain_makeinlets(ob(x), 3, &inlets, &number), 0);
    ASSERT_TRUE(inlets);
    EXPECT_EQ(inlet_count(ob(x)), 3);
    // Entry i belongs to inlet i + 1, because inlet 0 has no proxy.
    EXPECT_EQ(proxy_getinletptr(static_cast<proxy *>(inlets[0])), inlet_nth(ob(x), 1));
    EXPECT_EQ(proxy_getinletptr(static_cast<proxy *>(inlets[1])), inlet_nth(ob(x), 2));
    EXPECT_EQ(inlets[2], nullptr);

    // Counts include the object's own leftmost inlet.
    ASSERT_EQ(patcherdomain_inlets_resize(ob(x), 5, &inlets, 3), 0);
    EXPECT_EQ(inlet_count(ob(x)), 5);
    EXPECT_EQ(proxy_getinletptr(static_cast<proxy *>(inlets[3])), inlet_nth(ob(x), 4));
    EXPECT_EQ(inlets[4], nullptr);
    ASSERT_EQ(patcherdomain_inlets_resize(ob(x), 2, &inlets, 5), 0);
    EXPECT_EQ(inlet_count(ob(x)), 2);
    EXPECT_EQ(proxy_getinletptr(static_cast<proxy *>(inlets[0])), inlet_nth(ob(x), 1));
    EXPECT_EQ(inlets[1], nullptr);
    // Resizing may have replaced the array, so the current pointer goes back for domainbox_free to
    // release.
    x->inlets = inlets;
}

TEST_F(Domains, OutletArraysHoldOutletsLeftmostFirst) {
    object *p = patcher();
    DomainBox *x = member(p);
    void **outlets = x->outlets;
    EXPECT_EQ(outlet_count(ob(x)), 2);
    // Unlike inlets, entry i is outlet i, since an object has no outlet of its own.
    EXPECT_EQ(outlets[0], outlet_nth(ob(x), 0));
    EXPECT_EQ(outlets[1], outlet_nth(ob(x), 1));
    EXPECT_EQ(outlets[2], nullptr);

    ASSERT_EQ(patcherdomain_outlets_resize(ob(x), 4, &outlets, 2, "signal"), 0);
    EXPECT_EQ(outlet_count(ob(x)), 4);
    EXPECT_EQ(outlets[0], outlet_nth(ob(x), 0));
    EXPECT_EQ(outlets[3], outlet_nth(ob(x), 3));
    EXPECT_EQ(outlets[4], nullptr);
    ASSERT_EQ(patcherdomain_outlets_resize(ob(x), 1, &outlets, 4, nullptr), 0);
    EXPECT_EQ(outlet_count(ob(x)), 1);
    EXPECT_EQ(outlets[0], outlet_nth(ob(x), 0));
    EXPECT_EQ(outlets[1], nullptr);
    // Going down to none also releases the array and sets the pointer to null.
    ASSERT_EQ(patcherdomain_outlets_resize(ob(x), 0, &outlets, 1, nullptr), 0);
    EXPECT_EQ(outlets, nullptr);
    EXPECT_EQ(outlet_count(ob(x)), 0);
    // The field still holds the old array, which domainbox_free would otherwise free again.
    x->outlets = nullptr;
}

// A creator that makes no object, so a null from the factory below is the expected result.
object *make_nothing(symbol *, symbol *, qlong, atom *) { return nullptr; }

TEST_F(Domains, ANamespaceGetsItsFactoryAndItsBoxClasses) {
    symbol *ns = gensym("patcherdomain_test_ns");
    // The box classes are copied when "box" has them (the object boxes
    // may not be built into this binary); the answer is the copy's.
    const bool boxes = class_getifloaded(gensym("box"), gensym("newobj")) &&
                       class_getifloaded(gensym("box"), gensym("comment"));
    EXPECT_EQ(patcherdomain_namespace_init(ns, make_nothing) == 0, boxes);
    object *factory =
        static_cast<object *>(object_findregistered(gensym("jpatcher_classfactory"), ns));
    ASSERT_TRUE(factory);
    EXPECT_EQ(jpatcher_classfactory_anything(factory, gensym("anything"), 0, nullptr), nullptr);
    // A second call must be harmless: the registered factory stays the same object.
    patcherdomain_namespace_init(ns, make_nothing);
    EXPECT_EQ(object_findregistered(gensym("jpatcher_classfactory"), ns), factory); // kept
    for (const char *name : {"newobj", "comment"})
        EXPECT_EQ(class_getifloaded(ns, gensym(name)) != nullptr,
                  class_getifloaded(gensym("box"), gensym(name)) != nullptr)
            << name;

    // A namespace with its own "newobj" keeps it, and needs no creator.
    symbol *own = gensym("patcherdomain_test_own_ns");
    // Registered before the set-up runs, so the namespace already has its "newobj" and no factory
    // is made for it.
    qorclass *newobj = class_new("newobj", nullptr, nullptr, sizeof(object), nullptr, 0);
    class_register(own, newobj);
    EXPECT_EQ(patcherdomain_namespace_init(own, nullptr), 0);
    EXPECT_EQ(class_getifloaded(own, gensym("newobj")), newobj);
    EXPECT_EQ(object_findregistered(gensym("jpatcher_classfactory"), own), nullptr);

    qorclass *c = class_new("patcherdomain_test_member", nullptr, nullptr, sizeof(object), nullptr,
                            0);
    EXPECT_EQ(patcherdomain_class_register(ns, c, 0), 0);
    EXPECT_EQ(class_getifloaded(ns, gensym("patcherdomain_test_member")), c);
    // The class was made without jbox_initclass, so the flag comes from the registering call.
    EXPECT_TRUE(c->c_flags & CLASS_FLAG_BOX);
}

} // namespace
