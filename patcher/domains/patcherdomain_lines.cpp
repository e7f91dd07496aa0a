/*
** patcher/domains/patcherdomain_lines.cpp
** Keeping a domain graph in step with patch lines: whether a line may be
** made, the edge made, removed or re-sorted as a line comes, goes or moves,
** and the order of the edges of one outlet.
*/
#include "patcher/lines/lines_internal.h"

#include "qor/attr.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/patchline.h"
#include "qor/patcherdomain.h"
#include "qor/post.h"
#include "qor/symbol.h"

#include <cstdint>

namespace qor {
namespace {

enum Side : qlong { kInlet = 0, kOutlet = 1 };

void *word(qlong n) { return reinterpret_cast<void *>(intptr_t(n)); }

symbol *port_domain(object *x, qlong side, qlong index) {
    return static_cast<symbol *>(
        object_method(x, gensym("patcherdomain_getdomain"), word(side), word(index)));
}

multinode *port_node(object *x, symbol *domain, qlong side, qlong index) {
    return static_cast<multinode *>(object_method(x, gensym("patcherdomain_getmultinode"), domain,
                                                  word(side), word(index)));
}

// Where a line ends: its own end point once lines keep one, else the top
// left corner of the box it goes to.
void line_end(object *line, double *x, double *y) {
    *x = *y = 0;
    if (!line)
        return;
    if (object_attr_get(line, gensym("endpoint")) && jpatchline_get_endpoint(line, x, y) == 0)
        return;
    double rect[4];
    LineEnds ends = line_ends_of(line);
    if (ends.box2 && object_attr_getdouble_array(ends.box2, gensym("patching_rect"), 4, rect) == 4) {
        *x = rect[0];
        *y = rect[1];
    }
}

} // namespace
} // namespace qor

using namespace qor;

extern "C" {

qlong patcherdomain_simple_connectionaccept(object *source, object *destination, qlong outlet,
                                            qlong inlet) {
    if (!source || !destination)
        return 0;
    symbol *domain = port_domain(source, kOutlet, outlet);
    multinode *from = port_node(source, domain, kOutlet, outlet);
    multinode *to = port_node(destination, domain, kInlet, inlet);
    // A node joined to itself would wait for itself in a parallel run.
    return from && to && from != to && !multinode_hasdescendant(to, from);
}

qerr patcherdomain_simple_patchlineupdate(object *x, object *line, qlong type, object *source,
                                          qlong outlet, object *destination, qlong inlet) {
    if (!x || x != source || !destination)
        return QERR_NONE;
    symbol *domain = port_domain(source, kOutlet, outlet);
    auto *graph = static_cast<multigraph *>(
        object_method(source, gensym("patcherdomain_getmultigraph"), domain));
    multinode *from = port_node(source, domain, kOutlet, outlet);
    multinode *to = port_node(destination, domain, kInlet, inlet);
    if (!graph || !from || !to)
        return QERR_NONE;
    if (type == 0) {
        multigraph_disconnect(graph, from, outlet, to, inlet);
        return QERR_NONE;
    }
    if (type == 1) {
        if (inlet == 0 && to->numinlets == 0)
            return QERR_GENERIC;
        const qerr err = multigraph_connect(graph, from, outlet, to, inlet, line, LINKLIST_REFERENCE);
        if (err != QERR_NONE) {
            object_error(x, "infinite loop connecting outlet %ld to (%s) inlet %ld", long(outlet),
                         object_classname(destination)->name, long(inlet));
            return err;
        }
    }
    if (outlet >= 0 && outlet < from->numoutlets && from->outlets[outlet] &&
        linklist_getsize(from->outlets[outlet]) >= 2)
        linklist_sort(from->outlets[outlet], patcherdomain_patchline_cmpfn);
    return QERR_NONE;
}

qlong patcherdomain_patchline_cmpfn(void *a, void *b) {
    double ax, ay, bx, by;
    line_end(a ? static_cast<object *>(static_cast<multiedge *>(a)->data) : nullptr, &ax, &ay);
    line_end(b ? static_cast<object *>(static_cast<multiedge *>(b)->data) : nullptr, &bx, &by);
    return ax > bx || (ax == bx && ay >= by);
}

} // extern "C"
