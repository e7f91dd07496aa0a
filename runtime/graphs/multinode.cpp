/*
** runtime/graphs/multinode.cpp
** Nodes of a dependency graph: their inlet and outlet lists, resizing
** them, and connecting and disconnecting two nodes by an edge.
*/
#include "runtime/graphs/graph_internal.h"

#include "qor/message.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

namespace qor {

namespace {

// Keeps a node's port arrays in step with their counts, and its edge tallies in step with the
// edges made through it. Creation goes through multinode_resizeio, which has remake_ports build
// each array. Connecting leaves the edge to multiedge_new and counts it at both ends;
// disconnecting searches the source's outlet list. Release tells the edges before the lists they
// sit in are freed.
void free_ports(linklist **ports, qlong from, qlong to) {
    for (qlong i = from; i < to; ++i)
        if (ports[i])
            object_free(ports[i]);
}

// A new array of `count` lists keeping the first `kept` of the old one;
// false when memory runs out (the old array is untouched then).
bool remake_ports(linklist ***ports, qlong old, qlong count) {
    // Stays null for a count of 0, so shrinking to nothing leaves a null array and frees all the
    // old lists.
    linklist **fresh = nullptr;
    if (count > 0) {
        fresh = static_cast<linklist **>(sysmem_newptrclear(count * sizeof(linklist *)));
        if (!fresh)
            return false;
    }
    // From 4 ports to 2, kept is 2 and lists 2 and 3 are freed below; from 2 to 5, kept is 2 and
    // lists 2 to 4 are made new.
    const qlong kept = old < count ? old : count;
    for (qlong i = 0; i < kept; ++i)
        fresh[i] = (*ports)[i];
    for (qlong i = kept; i < count; ++i)
        fresh[i] = graph_reflist();
    if (*ports) {
        free_ports(*ports, kept, old);
        sysmem_freeptr(*ports);
    }
    *ports = fresh;
    return true;
}

void notify_edges(multinode *x, linklist **ports, qlong count) {
    static symbol *s_disconnect = gensym("disconnect");
    for (qlong i = 0; i < count; ++i)
        graph_each(ports[i], [&](void *edge) { object_method(edge, s_disconnect, x); });
}

} // namespace

void multinode_release(multinode *x) {
    notify_edges(x, x->inlets, x->numinlets);
    notify_edges(x, x->outlets, x->numoutlets);
    if (x->inlets) {
        free_ports(x->inlets, 0, x->numinlets);
        sysmem_freeptr(x->inlets);
    }
    if (x->outlets) {
        free_ports(x->outlets, 0, x->numoutlets);
        sysmem_freeptr(x->outlets);
    }
    graph_free_data(x->data, x->flags);
}

} // namespace qor

extern "C" {

multinode *multinode_new(qlong inlets, qlong outlets, void *data, qlong flags) {
    auto *x = static_cast<multinode *>(object_alloc(qor::graph_class(qor::GraphClass::node)));
    if (!x)
        return nullptr;
    x->flags = flags;
    x->data = data;
    multinode_resizeio(x, inlets, outlets);
    if ((inlets > 0 && !x->inlets) || (outlets > 0 && !x->outlets)) {
        // Cleared before the free so that the caller's data is not released with the node: after a
        // null return it still belongs to the caller.
        x->data = nullptr;
        object_free(x);
        return nullptr;
    }
    return x;
}

qerr multinode_resizeio(multinode *node, qlong inlets, qlong outlets) {
    if (!node)
        return -1;
    inlets = inlets < 0 ? 0 : inlets;
    outlets = outlets < 0 ? 0 : outlets;
    // An unchanged count keeps the array as it is. The count moves only after remake_ports
    // succeeds, so it still matches the old array when memory runs out.
    if (inlets != node->numinlets && qor::remake_ports(&node->inlets, node->numinlets, inlets))
        node->numinlets = inlets;
    if (outlets != node->numoutlets &&
        qor::remake_ports(&node->outlets, node->numoutlets, outlets))
        node->numoutlets = outlets;
    return -1;
}


multiedge *multinode_connect(multinode *source, qlong outlet, multinode *destination, qlong inlet,
                             void *data, qlong flags) {
    multiedge *e = multiedge_new(source, outlet, destination, inlet, data, flags);
    // A refused edge leaves both tallies alone.
    if (e) {
        ++source->outgoing;
        ++destination->incoming;
    }
    return e;
}

multiedge *multinode_disconnect(multinode *source, qlong outlet, multinode *destination,
                                qlong inlet) {
    // The outlet is checked because it indexes the array below; the inlet is only compared, so a
    // wrong one simply finds no edge.
    if (!source || !destination || outlet < 0 || outlet >= source->numoutlets)
        return nullptr;
    multiedge *found = nullptr;
    for (linklist_element *e = source->outlets[outlet] ? source->outlets[outlet]->l_head : nullptr;
         e && !found; e = e->next) {
        auto *edge = static_cast<multiedge *>(e->item);
        // All four ends must match. Of several equal edges the first in the list is taken, so one
        // call removes one edge.
        if (edge && edge->source == source && edge->outlet == outlet &&
            edge->destination == destination && edge->inlet == inlet)
            found = edge;
    }
    if (!found)
        return nullptr;
    --source->outgoing;
    --destination->incoming;
    multiedge_disconnect(found, nullptr);
    return found;
}

} // extern "C"
