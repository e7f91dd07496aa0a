/*
** runtime/graphs/multinode_walk.cpp
** Walking a node's neighbours up or down the graph, depth first, and the
** descendant test built on it.
*/
#include "runtime/graphs/graph_internal.h"

#include <unordered_set>

namespace {

// Carries the settings of one walk, and the items already passed, through the recursion of
// walk_from. multinode_iterfun fills it, deals with the start node itself and then lets walk_from
// follow the edges; multinode_hasdescendant runs such a walk with hit_other as its callback.
struct Walk {
    qlong flags;
    multinode_walkfn fn;
    void *arg;
    std::unordered_set<void *> seen;
};

bool has(const Walk &w, qlong flag) { return (w.flags & flag) != 0; }

void walk_from(Walk &w, multinode *node) {
    const bool up = has(w, MULTINODE_WALK_UPSTREAM);
    linklist **ports = up ? node->inlets : node->outlets;
    const qlong count = up ? node->numinlets : node->numoutlets;
    for (qlong i = 0; i < count; ++i) {
        linklist *list = ports[i];
        for (linklist_element *e = list ? list->l_head : nullptr; e; e = e->next) {
            auto *edge = static_cast<multiedge *>(e->item);
            if (!edge)
                continue;
            multinode *next = up ? edge->source : edge->destination;
            // The edge flag wins over the data flag when both are set.
            void *item = has(w, MULTINODE_WALK_EDGES)  ? static_cast<void *>(edge)
                         : has(w, MULTINODE_WALK_DATA) ? next->data
                                                       : static_cast<void *>(next);
            // Uniqueness goes by the item passed, not by the node: by edges, a node with two
            // incoming edges is reached twice. A repeated item is not descended into either, which
            // ends a walk round a cycle.
            if (has(w, MULTINODE_WALK_UNIQUE) && !w.seen.insert(item).second)
                continue;
            if (w.fn(item, w.arg) && has(w, MULTINODE_WALK_BREAK))
                return;
            if (!has(w, MULTINODE_WALK_SHALLOW))
                walk_from(w, next);
        }
    }
}

// Answers with the stored flag, not this comparison: a break ends one level of walk_from, and the
// levels above stop when their next call here still sees true.
qlong hit_other(void *item, void *arg) {
    auto *probe = static_cast<std::pair<multinode *, bool> *>(arg);
    if (item == probe->first)
        probe->second = true;
    return probe->second;
}

} // namespace

extern "C" {

void multinode_iterfun(multinode *node, qlong flags, multinode_walkfn fn, void *arg) {
    if (!node || !fn)
        return;
    Walk w{flags, fn, arg, {}};
    if (flags & MULTINODE_WALK_INCLUSIVE) {
        // A start node has no edge to stand for it: with 0x2 it is passed itself.
        void *self = (flags & MULTINODE_WALK_DATA) && !(flags & MULTINODE_WALK_EDGES)
                         ? node->data
                         : static_cast<void *>(node);
        // Marked as seen so that a cycle back to the start does not pass it again.
        if (flags & MULTINODE_WALK_UNIQUE)
            w.seen.insert(self);
        fn(self, arg);
    }
    walk_from(w, node);
}

// The start is not passed first, so a node counts as its own descendant only when a cycle leads
// back to it.
qlong multinode_hasdescendant(multinode *node, multinode *other) {
    if (!node || !other)
        return 0;
    std::pair<multinode *, bool> probe{other, false};
    multinode_iterfun(node, MULTINODE_WALK_UNIQUE | MULTINODE_WALK_BREAK, hit_other, &probe);
    return probe.second ? 1 : 0;
}

} // extern "C"
