/*
** runtime/graphs/multigraph_scheduler.cpp
** The parallel run protocol: nodes handed out in dependency order once
** every node feeding them has been released, workers waiting while none is
** ready, and the next run in the order of the last.
*/
#include "runtime/graphs/graph_internal.h"

#include "qor/object.h"

namespace qor {

void multigraph_scheduler_release_record(multigraph_scheduler *x) {
    if (x->pending)
        object_free(x->pending);
    if (x->handedout)
        object_free(x->handedout);
    if (x->cond)
        systhread_cond_free(x->cond);
    if (x->mutex)
        systhread_mutex_free(x->mutex);
}

} // namespace qor

namespace {

bool is_ready(multinode *n) {
    return __atomic_load_n(&n->completed, __ATOMIC_ACQUIRE) >= n->incoming;
}

multinode *take_ready(multigraph_scheduler *x) {
    for (linklist_element *e = x->pending->l_head; e; e = e->next) {
        auto *n = static_cast<multinode *>(e->item);
        if (n && is_ready(n)) {
            linklist_chuckptr(x->pending, e);
            linklist_append(x->handedout, n);
            return n;
        }
    }
    return nullptr;
}

} // namespace

extern "C" {

multigraph_scheduler *multigraph_scheduler_new(multigraph *graph) {
    if (!graph)
        return nullptr;
    auto *x = static_cast<multigraph_scheduler *>(
        object_alloc(qor::graph_class(qor::GraphClass::scheduler)));
    if (!x)
        return nullptr;
    x->graph = graph;
    systhread_mutex_new(&x->mutex, SYSTHREAD_MUTEX_NORMAL);
    systhread_cond_new(&x->cond, 0);
    multinode *cycle = nullptr;
    x->pending = multigraph_dependency_chain(graph, &cycle);
    x->handedout = qor::graph_reflist();
    if (!x->mutex || !x->cond || !x->handedout || (!x->pending && !cycle)) {
        object_free(x);
        return nullptr;
    }
    // A graph with a cycle has no order: its runs do nothing.
    if (!x->pending)
        x->pending = qor::graph_reflist();
    x->ready = cycle ? 0 : linklist_getsize(graph->sources);
    return x;
}

multinode *multigraph_scheduler_acquire(multigraph_scheduler *scheduler) {
    multigraph_scheduler *x = scheduler;
    if (!x)
        return nullptr;
    systhread_mutex_lock(x->mutex);
    --x->active;
    while (x->ready == 0)
        systhread_cond_wait(x->cond, x->mutex);
    ++x->active;
    multinode *n = nullptr;
    if (x->ready > 0 && (n = take_ready(x)) != nullptr)
        --x->ready;
    // Nodes left over wake one more worker, which does the same: a woken
    // chain stops where the ready nodes do, not at the count of busy ones.
    const bool more = x->ready > 0;
    systhread_mutex_unlock(x->mutex);
    if (more)
        systhread_cond_signal(x->cond);
    return n;
}

qlong multigraph_scheduler_release(multigraph_scheduler *scheduler, multinode *node) {
    multigraph_scheduler *x = scheduler;
    if (!x || !node)
        return 0;
    systhread_mutex_lock(x->mutex);
    qlong fresh = 0;
    for (qlong i = 0; node->outgoing > 0 && i < node->numoutlets; ++i)
        qor::graph_each(node->outlets[i], [&](void *item) {
            multinode *d = static_cast<multiedge *>(item)->destination;
            if (__atomic_add_fetch(&d->completed, 1, __ATOMIC_ACQ_REL) == d->incoming)
                ++fresh;
        });
    x->ready += fresh;
    __atomic_store_n(&node->completed, 0, __ATOMIC_RELEASE);
    if (x->ready == 0 && linklist_getsize(x->pending) == 0) {
        x->ready = -1;
        systhread_cond_broadcast(x->cond);
    }
    // The releasing worker takes one of them itself.
    const bool more = x->ready > 1;
    systhread_mutex_unlock(x->mutex);
    if (more)
        systhread_cond_signal(x->cond);
    return fresh;
}

void multigraph_scheduler_complete(multigraph_scheduler *scheduler) {
    multigraph_scheduler *x = scheduler;
    if (!x)
        return;
    systhread_mutex_lock(x->mutex);
    linklist *was = x->pending;
    x->pending = x->handedout;
    x->handedout = was;
    x->ready = linklist_getsize(x->graph->sources);
    systhread_mutex_unlock(x->mutex);
}

} // extern "C"
