/*
** runtime/graphs/parallel_iterator.cpp
** Running a graph's nodes on a parallel task: each worker takes ready
** nodes from the scheduler, calls the node function and releases them.
*/
#include "runtime/graphs/graph_internal.h"

#include "qor/sysmem.h"

extern "C" {

// Ties a scheduler, a node function and a parallel task into one iterator. Executing it sets the
// scheduler's active count under its mutex and starts the task, whose workers each run the worker
// procedure until the scheduler has no node left to give. The iterator is the task's data, which
// is how a worker finds the scheduler and the function.
multigraph_parallel_iterator *multigraph_parallel_iterator_new(multigraph_scheduler *scheduler,
                                                               void *userdata,
                                                               multigraph_nodefn fn,
                                                               qlong workers, qlong priority) {
    auto *it = static_cast<multigraph_parallel_iterator *>(
        sysmem_newptrclear(sizeof(multigraph_parallel_iterator)));
    if (!it)
        return nullptr;
    it->scheduler = scheduler;
    // Without user data the node function gets the iterator itself.
    it->userdata = userdata ? userdata : it;
    it->fn = fn;
    it->task = sysparallel_task_new(it, multigraph_parallel_iterator_workerproc, workers);
    if (!it->task) {
        sysmem_freeptr(it);
        return nullptr;
    }
    it->task->priority = static_cast<char>(priority);
    return it;
}

void multigraph_parallel_iterator_workerproc(sysparallel_worker *worker) {
    auto *it = static_cast<multigraph_parallel_iterator *>(worker->data);
    multigraph_scheduler *s = it->scheduler;
    while (multinode *n = multigraph_scheduler_acquire(s)) {
        // Without a function the nodes are still acquired and released, so the run gets through
        // the graph.
        if (it->fn)
            it->fn(worker, n, it->userdata);
        // Released only after the function has returned, so the scheduler does not count the node
        // as done while it is still in use.
        multigraph_scheduler_release(s, n);
    }
}

qerr multigraph_parallel_iterator_execute(multigraph_parallel_iterator *iterator) {
    multigraph_parallel_iterator *it = iterator;
    if (!it || !it->task || !it->scheduler)
        return 0;
    multigraph_scheduler *s = it->scheduler;
    systhread_mutex_lock(s->mutex);
    const bool nothing = s->ready == 0 && linklist_getsize(s->pending) == 0;
    // Set before the task starts, so workers find the full count from their first acquire.
    if (!nothing)
        s->active = it->task->activecount;
    systhread_mutex_unlock(s->mutex);
    if (nothing)
        return 0;
    return sysparallel_task_execute(it->task);
}

void multigraph_parallel_iterator_scheduler(multigraph_parallel_iterator *iterator,
                                            multigraph_scheduler *scheduler) {
    if (iterator)
        iterator->scheduler = scheduler;
}

// Stores the pointer as given: a null here reaches the node function as null, unlike one given at
// creation.
void multigraph_parallel_iterator_data(multigraph_parallel_iterator *iterator, void *userdata) {
    if (iterator)
        iterator->userdata = userdata;
}

// The scheduler and the user data are left to their owners.
void multigraph_parallel_iterator_free(multigraph_parallel_iterator *iterator) {
    if (!iterator)
        return;
    sysparallel_task_free(iterator->task);
    sysmem_freeptr(iterator);
}

} // extern "C"
