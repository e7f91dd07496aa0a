/*
** runtime/graphs/multigraph.cpp
** The graph: its node and edge lists, the source and sink lists kept on
** every change, cycles refused on connection, and the four notifications.
*/
#include "runtime/graphs/graph_internal.h"

#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <vector>

namespace qor {

namespace {

// A node's edge counts as they were before a change.
struct Before {
    multinode *node;
    bool had_in, had_out;
};

// Has to be taken before the edge is made or removed, since update_fast compares it with the
// counts afterwards.
Before before(multinode *n) { return {n, n->incoming > 0, n->outgoing > 0}; }

void set_member(linklist *list, multinode *n, bool member) {
    if (member)
        linklist_append(list, n);
    else
        linklist_chuckobject(list, n);
}

// Moves the node into or out of the source and sink lists when the change
// gave it its first or took its last edge on a side.
void update_fast(multigraph *g, const Before &b) {
    // Only a change between zero and nonzero moves the node. Going from 0 to 1 incoming edges
    // takes it out of the sources, going from 1 to 2 changes nothing, and falling back to 0
    // appends it again.
    const bool has_in = b.node->incoming > 0;
    const bool has_out = b.node->outgoing > 0;
    if (has_in != b.had_in)
        set_member(g->sources, b.node, !has_in);
    if (has_out != b.had_out)
        set_member(g->sinks, b.node, !has_out);
}

// Returns a copy of the edge pointers because the caller disconnects while going through them,
// which alters the inlet and outlet lists themselves.
std::vector<multiedge *> edges_of(multinode *n) {
    std::vector<multiedge *> out;
    for (qlong i = 0; i < n->numinlets; ++i)
        graph_each(n->inlets[i], [&](void *e) { out.push_back(static_cast<multiedge *>(e)); });
    for (qlong i = 0; i < n->numoutlets; ++i)
        graph_each(n->outlets[i], [&](void *e) { out.push_back(static_cast<multiedge *>(e)); });
    return out;
}

} // namespace

// The null tests matter because multigraph_new frees a graph whose lists were only partly made.
void multigraph_release(multigraph *x) {
    if (x->sources)
        object_free(x->sources);
    if (x->sinks)
        object_free(x->sinks);
    if (x->nodes)
        object_free(x->nodes);
    if (x->edges)
        object_free(x->edges);
}

} // namespace qor

extern "C" {

multigraph *multigraph_new(void *owner, qlong flags) {
    auto *g = static_cast<multigraph *>(object_alloc(qor::graph_class(qor::GraphClass::graph)));
    if (!g)
        return nullptr;
    g->flags = flags;
    g->owner = owner;
    g->nodes = linklist_new_readonly(1);
    g->edges = linklist_new_readonly(1);
    // Sources and sinks are reference lists: their nodes are also in the node list, so freeing
    // these two must not free the nodes.
    g->sources = qor::graph_reflist();
    g->sinks = qor::graph_reflist();
    if (!g->nodes || !g->edges || !g->sources || !g->sinks) {
        object_free(g);
        return nullptr;
    }
    return g;
}

qlong multigraph_add(multigraph *graph, multinode *node) {
    if (!graph || !node)
        return -1;
    linklist_append(graph->nodes, node);
    // The node is filed by the edges it already has; one without edges goes into both lists, being
    // a source and a sink at once.
    if (node->incoming == 0)
        linklist_append(graph->sources, node);
    if (node->outgoing == 0)
        linklist_append(graph->sinks, node);
    object_notify(graph, gensym("add"), node);
    return linklist_getsize(graph->nodes);
}

qerr multigraph_disconnectnode(multigraph *graph, multinode *node) {
    if (!graph || !node)
        return -1;
    for (multiedge *e : qor::edges_of(node))
        multigraph_disconnect(graph, e->source, e->outlet, e->destination, e->inlet);
    return 0;
}

qlong multigraph_remove(multigraph *graph, multinode *node) {
    if (!graph || !node)
        return -1;
    // Edges go first, while the node is still in the graph, so its neighbours are moved into the
    // source or sink lists as they lose their last edge.
    multigraph_disconnectnode(graph, node);
    linklist_chuckobject(graph->nodes, node);
    if (node->incoming == 0)
        linklist_chuckobject(graph->sources, node);
    if (node->outgoing == 0)
        linklist_chuckobject(graph->sinks, node);
    // The node has left the lists but has not been freed, so listeners can still read it.
    object_notify(graph, gensym("remove"), node);
    return linklist_getsize(graph->nodes);
}

qerr multigraph_connect(multigraph *graph, multinode *source, qlong outlet,
                        multinode *destination, qlong inlet, void *data, qlong flags) {
    if (!graph || !source || !destination)
        return -1;
    // A node joined to itself would wait for itself in a parallel run.
    if (source == destination || multinode_hasdescendant(destination, source))
        return -1;
    return multigraph_connect_relaxed(graph, source, outlet, destination, inlet, data, flags);
}

// Does the work of multigraph_connect without its cycle test. If a cycle results,
// multigraph_dependency_chain gives no list and reports a node on it.
qerr multigraph_connect_relaxed(multigraph *graph, multinode *source, qlong outlet,
                                multinode *destination, qlong inlet, void *data, qlong flags) {
    if (!graph || !source || !destination)
        return 0;
    const qor::Before s = qor::before(source), d = qor::before(destination);
    multiedge *e = multinode_connect(source, outlet, destination, inlet, data, flags);
    if (!e)
        return -1;
    linklist_append(graph->edges, e);
    qor::update_fast(graph, s);
    if (destination != source)
        qor::update_fast(graph, d);
    object_notify(graph, gensym("connect"), e);
    return 0;
}

qerr multigraph_disconnect(multigraph *graph, multinode *source, qlong outlet,
                           multinode *destination, qlong inlet) {
    if (!graph || !source || !destination)
        return 0;
    const qor::Before s = qor::before(source), d = qor::before(destination);
    multiedge *e = multinode_disconnect(source, outlet, destination, inlet);
    if (!e)
        return -1;
    // Listeners are told while the edge is still allocated and in the graph's edge list; the
    // source and sink lists are brought up to date only afterwards.
    object_notify(graph, gensym("disconnect"), e);
    linklist_chuckobject(graph->edges, e);
    object_free(e);
    qor::update_fast(graph, s);
    // For a node joined to itself both snapshots are the same, and a second update would append it
    // to the lists twice.
    if (destination != source)
        qor::update_fast(graph, d);
    return 0;
}

} // extern "C"
