/*
** runtime/graphs/dependency_chain.cpp
** Dependency order: a node and everything upstream of it, or a whole
** graph, listed so that every node comes after the nodes that feed it,
** and the node where a cycle closes when there is one.
**
** The order is an upstream depth-first walk that lists each node once all
** of its feeders are listed, in linear time. (Numbering nodes downstream
** first and moving each one behind the nodes it feeds, as one could, costs
** time exponential in the depth of a layered graph.)
*/
#include "runtime/graphs/graph_internal.h"

#include <unordered_map>
#include <vector>

namespace {

enum Mark { unseen = 0, open = 1, listed = 2 };

struct Chain {
    std::unordered_map<multinode *, Mark> mark;
    std::vector<multinode *> order;
    multinode *cycle = nullptr;
};

Mark mark_of(const Chain &c, multinode *n) {
    auto it = c.mark.find(n);
    return it == c.mark.end() ? unseen : it->second;
}

// Where a walk stands in one node's inlets; kept on a stack of its own so
// that a long chain of nodes cannot exhaust the thread's.
struct Frame {
    multinode *node;
    qlong inlet;
    linklist_element *edge;
};

linklist_element *first_edge(multinode *n, qlong inlet) {
    linklist *l = inlet < n->numinlets ? n->inlets[inlet] : nullptr;
    return l ? l->l_head : nullptr;
}

// The next feeder of the frame's node, or null when all were taken.
multinode *next_feeder(Frame &f) {
    while (f.inlet < f.node->numinlets) {
        while (f.edge) {
            auto *e = static_cast<multiedge *>(f.edge->item);
            f.edge = f.edge->next;
            if (e)
                return e->source;
        }
        if (++f.inlet < f.node->numinlets)
            f.edge = first_edge(f.node, f.inlet);
    }
    return nullptr;
}

bool visit(Chain &c, multinode *start) {
    if (mark_of(c, start) != unseen)
        return true;
    std::vector<Frame> stack{{start, 0, first_edge(start, 0)}};
    c.mark[start] = open;
    while (!stack.empty()) {
        Frame &top = stack.back();
        multinode *s = next_feeder(top);
        if (!s) {
            c.mark[top.node] = listed;
            c.order.push_back(top.node);
            stack.pop_back();
            continue;
        }
        const Mark m = mark_of(c, s);
        if (m == open) { // s feeds itself through the nodes on the stack
            c.cycle = s;
            return false;
        }
        if (m == unseen) {
            c.mark[s] = open;
            stack.push_back({s, 0, first_edge(s, 0)});
        }
    }
    return true;
}

linklist *finish(Chain &c, multinode **cycle) {
    if (cycle)
        *cycle = c.cycle;
    if (c.cycle)
        return nullptr;
    linklist *out = qor::graph_reflist();
    if (!out)
        return nullptr;
    for (multinode *n : c.order)
        linklist_append(out, n);
    return out;
}

} // namespace

extern "C" {

linklist *multinode_dependency_chain(multinode *node, multinode **cycle) {
    if (cycle)
        *cycle = nullptr;
    if (!node)
        return nullptr;
    Chain c;
    visit(c, node);
    return finish(c, cycle);
}

linklist *multigraph_dependency_chain(multigraph *graph, multinode **cycle) {
    if (cycle)
        *cycle = nullptr;
    if (!graph)
        return nullptr;
    Chain c;
    bool ok = true;
    qor::graph_each(graph->sinks, [&](void *item) {
        if (ok)
            ok = visit(c, static_cast<multinode *>(item));
    });
    // A node that no sink reaches lies on a cycle of its own.
    qor::graph_each(graph->nodes, [&](void *item) {
        if (ok && mark_of(c, static_cast<multinode *>(item)) == unseen) {
            c.cycle = static_cast<multinode *>(item);
            ok = false;
        }
    });
    return finish(c, cycle);
}

} // extern "C"
