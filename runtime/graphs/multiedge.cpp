/*
** runtime/graphs/multiedge.cpp
** Edges of a dependency graph: made between an outlet and an inlet, taken
** out of their nodes' lists, and freed with their data.
*/
#include "runtime/graphs/graph_internal.h"

#include "qor/object.h"

namespace qor {

void multiedge_release(multiedge *x) { graph_free_data(x->data, x->flags); }

} // namespace qor

extern "C" {

multiedge *multiedge_new(multinode *source, qlong outlet, multinode *destination, qlong inlet,
                         void *data, qlong flags) {
    if (!source || !destination || outlet < 0 || outlet >= source->numoutlets || inlet < 0 ||
        inlet >= destination->numinlets || !source->outlets[outlet] ||
        !destination->inlets[inlet])
        return nullptr;
    auto *e = static_cast<multiedge *>(object_alloc(qor::graph_class(qor::GraphClass::edge)));
    if (!e)
        return nullptr;
    e->flags = flags;
    e->data = data;
    e->source = source;
    e->outlet = outlet;
    e->destination = destination;
    e->inlet = inlet;
    linklist_append(source->outlets[outlet], e);
    linklist_append(destination->inlets[inlet], e);
    return e;
}

void multiedge_disconnect(multiedge *edge, multinode *except) {
    if (!edge)
        return;
    multinode *s = edge->source;
    multinode *d = edge->destination;
    if (s && s != except && edge->outlet < s->numoutlets)
        linklist_chuckobject(s->outlets[edge->outlet], edge);
    if (d && d != except && edge->inlet < d->numinlets)
        linklist_chuckobject(d->inlets[edge->inlet], edge);
}

} // extern "C"
