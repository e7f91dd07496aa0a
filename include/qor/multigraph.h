/*
** qor/multigraph.h
** Dependency graphs: nodes with numbered inlets and outlets joined by
** edges, kept free of cycles, listed in dependency order, and run in
** parallel so that a node runs only after every node that feeds it.
*/
#ifndef QOR_MULTIGRAPH_H
#define QOR_MULTIGRAPH_H

#include "qor/linklist.h"
#include "qor/sysparallel.h"
#include "qor/systhread.h"

QOR_BEGIN_DECLS

/* Ownership of a node's or an edge's data: LINKLIST_REFERENCE or
   LINKLIST_DATA keep it, LINKLIST_RAWMEMORY frees it with sysmem_freeptr,
   none frees it as an object. */

typedef struct _multinode {
    object n_ob;
    qlong flags;
    void *data;
    qlong numinlets;
    linklist **inlets; /* per inlet, the edges that end there, in connection order */
    qlong incoming;    /* edges counted in */
    qlong numoutlets;
    linklist **outlets; /* per outlet, the edges that leave it */
    qlong outgoing;     /* edges counted out */
    int32_t completed;  /* inputs finished in the current parallel run; atomic */
} multinode;

typedef struct _multiedge {
    object e_ob;
    qlong flags;
    void *data;
    multinode *source;
    qlong outlet;
    multinode *destination;
    qlong inlet;
} multiedge;

typedef struct _multigraph {
    object g_ob;
    qlong flags;
    void *owner;
    linklist *nodes;
    linklist *edges;
    linklist *sources; /* nodes without incoming edges */
    linklist *sinks;   /* nodes without outgoing edges */
} multigraph;

typedef struct _multigraph_scheduler {
    object s_ob;
    systhread_mutex mutex;
    systhread_cond cond;
    multigraph *graph;
    linklist *pending;   /* not yet handed out, in dependency order */
    linklist *handedout; /* handed out in this run, in that order */
    qlong active;        /* workers not waiting */
    qlong ready;         /* nodes that may be handed out; -1 when the run is over */
} multigraph_scheduler;

/* fn(worker, node, userdata) for each node of a parallel run. */
typedef void (*multigraph_nodefn)(sysparallel_worker *worker, multinode *node, void *userdata);

typedef struct _multigraph_parallel_iterator {
    sysparallel_task *task;
    multigraph_scheduler *scheduler;
    void *userdata; /* the iterator itself when none was given */
    multigraph_nodefn fn;
} multigraph_parallel_iterator;

/* Walk flags of multinode_iterfun. */
enum multinode_walk {
    MULTINODE_WALK_UPSTREAM = 0x1,  /* inlets to sources; else outlets to destinations */
    MULTINODE_WALK_EDGES = 0x2,     /* fn gets the edge */
    MULTINODE_WALK_DATA = 0x4,      /* fn gets the neighbour's data */
    MULTINODE_WALK_UNIQUE = 0x8,    /* each item at most once */
    MULTINODE_WALK_BREAK = 0x10,    /* a non-zero result ends the current node's ports */
    MULTINODE_WALK_SHALLOW = 0x20,  /* direct neighbours only */
    MULTINODE_WALK_INCLUSIVE = 0x40 /* fn gets the start node first */
};
typedef qlong (*multinode_walkfn)(void *item, void *arg);

/* Nodes and edges */
QOR_API multinode *multinode_new(qlong inlets, qlong outlets, void *data, qlong flags);
/* New port counts; lists of kept ports stay, removed ones are freed
   without their edges. -1. */
QOR_API qerr multinode_resizeio(multinode *node, qlong inlets, qlong outlets);
/* Null for a missing node or a port out of range; counts do not change. */
QOR_API multiedge *multiedge_new(multinode *source, qlong outlet, multinode *destination,
                                 qlong inlet, void *data, qlong flags);
QOR_API multiedge *multinode_connect(multinode *source, qlong outlet, multinode *destination,
                                     qlong inlet, void *data, qlong flags);
/* The first edge joining exactly these, taken out of both nodes (not freed). */
QOR_API multiedge *multinode_disconnect(multinode *source, qlong outlet, multinode *destination,
                                        qlong inlet);
QOR_API void multiedge_disconnect(multiedge *edge, multinode *except);
QOR_API void multinode_iterfun(multinode *node, qlong flags, multinode_walkfn fn, void *arg);
QOR_API qlong multinode_hasdescendant(multinode *node, multinode *other);
/* The node and everything upstream, sources first; null when a cycle is
   found, with its closing node in *cycle. */
QOR_API linklist *multinode_dependency_chain(multinode *node, multinode **cycle);

/* Graphs */
QOR_API multigraph *multigraph_new(void *owner, qlong flags);
QOR_API qlong multigraph_add(multigraph *graph, multinode *node);
QOR_API qlong multigraph_remove(multigraph *graph, multinode *node);
/* -1 for a null argument or an edge that would close a cycle (a node
   joined to itself included). */
QOR_API qerr multigraph_connect(multigraph *graph, multinode *source, qlong outlet,
                                multinode *destination, qlong inlet, void *data, qlong flags);
QOR_API qerr multigraph_connect_relaxed(multigraph *graph, multinode *source, qlong outlet,
                                        multinode *destination, qlong inlet, void *data,
                                        qlong flags);
QOR_API qerr multigraph_disconnect(multigraph *graph, multinode *source, qlong outlet,
                                   multinode *destination, qlong inlet);
QOR_API qerr multigraph_disconnectnode(multigraph *graph, multinode *node);
QOR_API linklist *multigraph_dependency_chain(multigraph *graph, multinode **cycle);

/* The parallel run protocol */
QOR_API multigraph_scheduler *multigraph_scheduler_new(multigraph *graph);
QOR_API multinode *multigraph_scheduler_acquire(multigraph_scheduler *scheduler);
QOR_API qlong multigraph_scheduler_release(multigraph_scheduler *scheduler, multinode *node);
QOR_API void multigraph_scheduler_complete(multigraph_scheduler *scheduler);

QOR_API multigraph_parallel_iterator *multigraph_parallel_iterator_new(
    multigraph_scheduler *scheduler, void *userdata, multigraph_nodefn fn, qlong workers,
    qlong priority);
QOR_API qerr multigraph_parallel_iterator_execute(multigraph_parallel_iterator *iterator);
QOR_API void multigraph_parallel_iterator_scheduler(multigraph_parallel_iterator *iterator,
                                                    multigraph_scheduler *scheduler);
QOR_API void multigraph_parallel_iterator_data(multigraph_parallel_iterator *iterator,
                                               void *userdata);
QOR_API void multigraph_parallel_iterator_free(multigraph_parallel_iterator *iterator);
QOR_API void multigraph_parallel_iterator_workerproc(sysparallel_worker *worker);

QOR_END_DECLS

#endif
