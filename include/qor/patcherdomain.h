/*
** qor/patcherdomain.h
** Patcher domains: a family of box classes keeping, beside the patch lines
** of a patcher, a dependency graph of its own (one per patcher and domain
** name), with the inlets, outlets and class namespace such a family uses.
*/
#ifndef QOR_PATCHERDOMAIN_H
#define QOR_PATCHERDOMAIN_H

#include "qor/multigraph.h"

QOR_BEGIN_DECLS

struct qorclass;

/* A node for the object (its data, not freed with it) in the graph of the
   object's patcher and the domain, made and registered with the first
   node. The node, or null (and *graph null) when none could be made. */
QOR_API multinode *patcherdomain_node_new(object *x, symbol *domain, qlong inlets, qlong outlets,
                                          multigraph **graph);
/* Takes the node out of its graph, which goes with its last node, and
   frees the node. 0. */
QOR_API qerr patcherdomain_node_free(object *x, symbol *domain, multinode *node);
/* The graph of the object's patcher and the domain, or null. */
QOR_API multigraph *patcherdomain_graph(object *x, symbol *domain);

/* 1 when a line from the source's outlet to the destination's inlet may
   be made: both ports have nodes and no cycle would form. Else 0. */
QOR_API qlong patcherdomain_simple_connectionaccept(object *source, object *destination,
                                                    qlong outlet, qlong inlet);
/* A family's "patchlineupdate": keeps the graph in step with a line made
   (type 1), deleted (0) or moved in its outlet's order (2). Acts on the
   call made at the source end. 0, or the refusal of a new edge. */
QOR_API qerr patcherdomain_simple_patchlineupdate(object *x, object *line, qlong type,
                                                  object *source, qlong outlet,
                                                  object *destination, qlong inlet);
/* Orders the edges of one outlet right to left, then bottom to top, by
   where their lines end. */
QOR_API qlong patcherdomain_patchline_cmpfn(void *a, void *b);

/* Inlet arrays hold proxies and end with null; the leftmost inlet is the
   object's own and has none. Outlet arrays hold outlets, leftmost first,
   and end with null. */
QOR_API qerr patcherdomain_makeinlets(object *x, qlong count, void ***array, qlong *numberfield);
QOR_API qerr patcherdomain_makeoutlets(object *x, qlong count, void ***array, const char *type);
QOR_API qerr patcherdomain_inlets_resize(object *x, qlong count, void ***array, qlong oldcount);
QOR_API qerr patcherdomain_outlets_resize(object *x, qlong count, void ***array, qlong oldcount,
                                          const char *type);
QOR_API qerr patcherdomain_freeinlets(object *x, void **array);
QOR_API qerr patcherdomain_freeoutlets(object *x, void **array);

/* Builds objects from box text in patchers of the namespace. */
typedef object *(*patcherdomain_creator)(symbol *name_space, symbol *classname, qlong argc,
                                         atom *argv);
/* Gives the namespace a class factory for the creator (when given and none
   is registered) and copies of the "box" classes "newobj" and "comment". */
QOR_API qerr patcherdomain_namespace_init(symbol *name_space, patcherdomain_creator creator);
/* Registers the class in the namespace by its rules; it counts as a box
   class afterwards. 0. */
QOR_API qerr patcherdomain_class_register(symbol *name_space, struct qorclass *c, qlong flags);

QOR_END_DECLS

#endif
