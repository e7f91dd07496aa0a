/*
** patcher/domains/patcherdomain_graph.cpp
** The graph of one patcher and one domain: found by registration, made
** with its first node and freed with its last; and the class namespace a
** domain's family of classes lives in.
*/
#include "patcher/patchers/class_factory.h"

#include "core/classes/class_record.h"

#include "qor/class.h"
#include "qor/obex.h"
#include "qor/object.h"
#include "qor/patcherdomain.h"
#include "qor/registry.h"
#include "qor/symbol.h"

#include <cstdio>

namespace qor {
namespace {

// The registry takes symbols as namespaces, so the patcher's graphs are
// registered in a namespace named after the patcher object itself.
symbol *graph_namespace(object *x) {
    // The obex entry "#P" leads from the object to its patcher. A null object, or one with no
    // patcher stored there, gets no namespace, and the callers treat that as having no graph.
    void *patcher = nullptr;
    if (!x || object_obex_lookup(x, gensym("#P"), &patcher) != QERR_NONE || !patcher)
        return nullptr;
    char name[64];
    // Printing the patcher's address gives each live patcher its own namespace, so two patchers
    // can hold graphs for the same domain without clashing.
    std::snprintf(name, sizeof name, "#patcherdomain %p", patcher);
    return gensym(name);
}

} // namespace
} // namespace qor

using namespace qor;

extern "C" {

multigraph *patcherdomain_graph(object *x, symbol *domain) {
    symbol *ns = graph_namespace(x);
    if (!ns || !domain)
        return nullptr;
    return static_cast<multigraph *>(object_findregistered(ns, domain));
}

multinode *patcherdomain_node_new(object *x, symbol *domain, qlong inlets, qlong outlets,
                                  multigraph **graph) {
    if (graph)
        *graph = nullptr;
    symbol *ns = graph_namespace(x);
    if (!ns || !domain)
        return nullptr;
    // The node is made before the graph is looked up, so a failure here cannot leave a registered
    // graph with no node in it.
    multinode *node = multinode_new(inlets, outlets, x, LINKLIST_REFERENCE);
    if (!node)
        return nullptr;
    auto *g = static_cast<multigraph *>(object_findregistered(ns, domain));
    if (!g) {
        void *patcher = nullptr;
        object_obex_lookup(x, gensym("#P"), &patcher);
        multigraph *made = multigraph_new(patcher, LINKLIST_REFERENCE);
        // The graph used from here on is the pointer object_register returns, since later lookups
        // by namespace and domain have to reach the same object.
        g = made ? static_cast<multigraph *>(object_register(ns, domain, made)) : nullptr;
    }
    if (!g) {
        object_free(node);
        return nullptr;
    }
    multigraph_add(g, node);
    if (graph)
        *graph = g;
    return node;
}

qerr patcherdomain_node_free(object *x, symbol *domain, multinode *node) {
    if (!node)
        return QERR_NONE;
    // The graph is found through the object's patcher, so the object must still have its "#P"
    // entry when this runs. A result of 0 from multigraph_remove is taken to mean that the last
    // node has left. The graph is then unregistered before it is freed, so no lookup can return a
    // dead one, and a graph pointer kept from patcherdomain_node_new goes stale here.
    if (multigraph *g = patcherdomain_graph(x, domain)) {
        if (multigraph_remove(g, node) == 0) {
            object_unregister(g);
            object_free(g);
        }
    }
    object_free(node);
    return QERR_NONE;
}

qerr patcherdomain_namespace_init(symbol *name_space, patcherdomain_creator creator) {
    if (!name_space)
        return QERR_GENERIC;
    symbol *factories = gensym("jpatcher_classfactory");
    // The first creator registered for a namespace stays: a later call with another one changes
    // nothing. A null creator skips the factory, but the box classes below are still copied.
    if (creator && !object_findregistered(factories, name_space)) {
        jpatcher_classfactory_initclass();
        if (object *f = jpatcher_classfactory_new(name_space, creator))
            if (!object_register(factories, name_space, f))
                return QERR_GENERIC;
    }
    // A loaded "newobj" marks a namespace that already has its copies, which makes repeated calls
    // harmless.
    if (class_getifloaded(name_space, gensym("newobj")))
        return QERR_NONE;
    class_copy(gensym("box"), gensym("newobj"), name_space, gensym("newobj"));
    return class_copy(gensym("box"), gensym("comment"), name_space, gensym("comment"));
}

qerr patcherdomain_class_register(symbol *name_space, qorclass *c, qlong) {
    if (!name_space || !c)
        return QERR_GENERIC;
    // The box flag is off only while class_register runs, so registration sees a class without it.
    // It is set again afterwards, even on a class that arrived without the flag.
    c->c_flags &= ~int64_t(CLASS_FLAG_BOX);
    class_register(name_space, c);
    c->c_flags |= CLASS_FLAG_BOX;
    return QERR_NONE;
}

} // extern "C"
