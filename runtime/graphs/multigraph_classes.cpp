/*
** runtime/graphs/multigraph_classes.cpp
** The four classes of the dependency graph, registered in "nobox" at the
** object system's boot, and the small helpers their files share.
*/
#include "core/classes/class_record.h"
#include "runtime/graphs/graph_internal.h"
#include "runtime/runtime_entries.h"

#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <mutex>

namespace qor {

void multinode_release(multinode *x);
void multiedge_release(multiedge *x);
void multigraph_release(multigraph *x);
void multigraph_scheduler_release_record(multigraph_scheduler *x);

namespace {

// Indexed by the value of GraphClass, so make_classes has to fill the slots in the order node,
// edge, graph, scheduler.
qorclass *classes[4] = {};

// No constructor is given; the graph code makes its instances with object_alloc, and mfree
// releases what a record holds.
qorclass *make(const char *name, method mfree, qlong size) {
    qorclass *c = class_new(name, nullptr, mfree, size, nullptr, 0, 0);
    class_register(gensym("nobox"), c);
    return c;
}

void make_classes() {
    classes[0] = make("multinode", as_method(multinode_release), sizeof(multinode));
    classes[1] = make("multiedge", as_method(multiedge_release), sizeof(multiedge));
    class_addmethod(classes[1], as_method(multiedge_disconnect), "disconnect", ATOM_CANT, 0);
    classes[2] = make("graph", as_method(multigraph_release), sizeof(multigraph));
    classes[3] = make("multigraph_scheduler", as_method(multigraph_scheduler_release_record),
                      sizeof(multigraph_scheduler));
}

std::once_flag made;

} // namespace

// Callers on several threads may arrive first together; call_once makes the others wait until all
// four slots are filled.
qorclass *graph_class(GraphClass kind) {
    std::call_once(made, make_classes);
    return classes[static_cast<int>(kind)];
}

linklist *graph_reflist() {
    linklist *l = linklist_new_readonly(1);
    if (l)
        linklist_flags(l, LINKLIST_REFERENCE);
    return l;
}

// The reference and data flags win over the raw memory flag, so data carrying both kinds is left
// alone. With none of the three set, data is freed as an object and must be one.
void graph_free_data(void *data, qlong flags) {
    if (!data || (flags & (LINKLIST_REFERENCE | LINKLIST_DATA)))
        return;
    if (flags & LINKLIST_RAWMEMORY)
        sysmem_freeptr(data);
    else
        object_free(data);
}

} // namespace qor

// Asking for one class registers all four.
extern "C" void multigraph_init() { qor::graph_class(qor::GraphClass::node); }
