/*
** runtime/workers/sysparallel_task.cpp
** Parallel tasks: the class "sysparallel_task", its workers, the choice of
** pool by priority, and executing.
*/
#include "core/classes/class_record.h"
#include "runtime/workers/parallel_pool.h"

#include "qor/attr.h"
#include "qor/class.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "qor/sysparallel.h"
#include "qor/systimer.h"

#include <cstddef>
#include <mutex>

namespace {

// Builds parallel tasks from a task object and an array of worker objects, and runs them on a pool
// of slot threads picked by the task's priority. The two classes are made once, by whichever call
// comes first, since both constructors go through sysparallel_init before they allocate. A task
// holds two counts: workercount, the workers that exist, and activecount, how many of them an
// execution uses, which the functions here keep at or below the first. Freeing a task gives back
// its own pool and its workers.
qorclass *task_class = nullptr;
qorclass *worker_class = nullptr;

// Zero or less asks for one worker per processor: with 4 processors, 0 gives 4. The upper limit is
// the length of the workers array, so the result can index it.
qlong clamp_count(qlong count) {
    if (count <= 0)
        count = sysparallel_processorcount();
    if (count > SYSPARALLEL_MAX_WORKERS)
        count = SYSPARALLEL_MAX_WORKERS;
    return count < 1 ? 1 : count;
}

// The own-pool flags are tested as bits, but high and medium as whole values.
bool uses_own_pool(int p) {
    return (p & (SYSPARALLEL_PRIORITY_OWNPOOL | SYSPARALLEL_PRIORITY_OWNPOOL_ALT)) ||
           p == SYSPARALLEL_PRIORITY_HIGH || p == SYSPARALLEL_PRIORITY_MEDIUM;
}

bool reads_policy(int p) {
    return p == SYSPARALLEL_PRIORITY_HIGH ||
           ((p & (SYSPARALLEL_PRIORITY_OWNPOOL | SYSPARALLEL_PRIORITY_OWNPOOL_ALT)) &&
            (p & SYSPARALLEL_PRIORITY_HIGH));
}

qor::ParallelPool *pool_for(sysparallel_task *x) {
    // Through unsigned char, a priority with its top bit set reads as 128 or more and not as a
    // negative number.
    const int p = static_cast<unsigned char>(x->priority);
    if (!uses_own_pool(p))
        return qor::parallel_pool_shared();
    // The policy is taken from whichever thread asks first, so it is asked for on the executing
    // thread, before the slot threads of this pool can do it.
    if (reads_policy(p))
        qor::thread_policy_read_once();
    // Made at the first execution that needs it and kept for the later ones; after a failure the
    // field stays null and the next execution tries again.
    if (!x->ownpool)
        x->ownpool = qor::parallel_pool_new();
    return static_cast<qor::ParallelPool *>(x->ownpool);
}

void task_release(sysparallel_task *x) {
    // The pool goes first because freeing it joins the slot threads; after that none of them can
    // still be using a worker freed below.
    qor::parallel_pool_free(static_cast<qor::ParallelPool *>(x->ownpool));
    x->ownpool = nullptr;
    if (!x->workers)
        return;
    // The scan covers the whole array and not workercount, which is not yet assigned when
    // construction stops halfway.
    for (qlong i = 0; i < SYSPARALLEL_MAX_WORKERS; ++i)
        if (x->workers[i])
            object_free(x->workers[i]);
    sysmem_freeptr(x->workers);
    x->workers = nullptr;
}

void add_attr(qorclass *c, const char *name, const char *type, size_t offset) {
    object *attr = attr_offset_new(gensym(name), gensym(type), 0, nullptr, nullptr,
                                   static_cast<qlong>(offset));
    // An attribute the class did not accept still belongs to this function.
    if (attr && class_addattr(c, attr) != QERR_NONE)
        object_free(attr);
}

void make_classes() {
    // Times are milliseconds with fractions; they are presented as such.
    qorclass *t = class_new("sysparallel_task", nullptr, qor::as_method(task_release),
                            sizeof(sysparallel_task), nullptr, 0, 0);
    class_obexoffset_set(t, offsetof(sysparallel_task, t_obex));
    add_attr(t, "priority", "char", offsetof(sysparallel_task, priority));
    add_attr(t, "benchmark", "char", offsetof(sysparallel_task, benchmark));
    add_attr(t, "iteration", "long", offsetof(sysparallel_task, iteration));
    add_attr(t, "begintime", "float64", offsetof(sysparallel_task, begintime));
    add_attr(t, "endtime", "float64", offsetof(sysparallel_task, endtime));
    class_addmethod(t, qor::as_method(sysparallel_task_execute), "execute", 0);
    class_addmethod(t, qor::as_method(sysparallel_task_cancel), "cancel", 0);
    class_addmethod(t, qor::as_method(sysparallel_task_workerproc), "workerproc", ATOM_CANT, 0);
    class_addmethod(t, qor::as_method(sysparallel_task_data), "data", ATOM_CANT, 0);
    class_register(gensym("nobox"), t);

    qorclass *w = class_new("sysparallel_worker", nullptr, nullptr, sizeof(sysparallel_worker),
                            nullptr, 0, 0);
    class_obexoffset_set(w, offsetof(sysparallel_worker, w_obex));
    add_attr(w, "id", "long", offsetof(sysparallel_worker, id));
    add_attr(w, "begintime", "float64", offsetof(sysparallel_worker, begintime));
    add_attr(w, "endtime", "float64", offsetof(sysparallel_worker, endtime));
    class_addmethod(w, qor::as_method(sysparallel_worker_execute), "execute", 0);
    class_register(gensym("nobox"), w);
    worker_class = w;
    task_class = t;
}

} // namespace

extern "C" {

void sysparallel_init(void) {
    static std::once_flag once;
    // Racing callers wait here until both classes exist.
    std::call_once(once, make_classes);
    qor::parallel_pool_shared();
}

sysparallel_task *sysparallel_task_new(void *data, sysparallel_workerproc workerproc, qlong count) {
    if (!workerproc)
        return nullptr;
    sysparallel_init();
    auto *x = static_cast<sysparallel_task *>(object_alloc(task_class));
    if (!x)
        return nullptr;
    x->data = data;
    x->workerproc = workerproc;
    // Sized for the maximum whatever the count, and cleared, because task_release looks at every
    // slot.
    x->workers = static_cast<sysparallel_worker **>(
        sysmem_newptrclear(SYSPARALLEL_MAX_WORKERS * sizeof(sysparallel_worker *)));
    if (!x->workers) {
        object_free(x);
        return nullptr;
    }
    const qlong n = clamp_count(count);
    for (qlong i = 0; i < n; ++i) {
        sysparallel_worker *w = sysparallel_worker_new(data, workerproc, x);
        if (!w) {
            // Takes the workers made so far with it, through task_release.
            object_free(x);
            return nullptr;
        }
        w->id = i;
        x->workers[i] = w;
    }
    x->workercount = n;
    x->activecount = n;
    return x;
}

void sysparallel_task_free(sysparallel_task *task) {
    if (task)
        object_free(task);
}

qerr sysparallel_task_execute(sysparallel_task *task) {
    if (!task)
        return -1;
    qor::ParallelPool *pool = pool_for(task);
    if (!pool)
        return -1;
    const double begin = task->benchmark ? systimer_gettime() : 0;
    const qerr err = qor::parallel_pool_execute(pool, task);
    // A refused run, such as one on a busy pool, leaves the times of the previous run in place.
    if (err)
        return err;
    task->begintime = begin;
    task->endtime = task->benchmark ? systimer_gettime() : 0;
    return 0;
}

void sysparallel_task_cancel(sysparallel_task *task) {
    if (task)
        __atomic_store_n(&task->cancelled, 1, __ATOMIC_RELAXED);
}

void sysparallel_task_workerproc(sysparallel_task *task, sysparallel_workerproc fn) {
    if (!task)
        return;
    task->workerproc = fn;
    // Each worker runs the procedure in its own record, so the change has to reach all of them,
    // the inactive ones too.
    for (qlong i = 0; i < task->workercount; ++i)
        task->workers[i]->workerproc = fn;
}

void sysparallel_task_data(sysparallel_task *task, void *data) {
    if (!task)
        return;
    task->data = data;
    for (qlong i = 0; i < task->workercount; ++i)
        task->workers[i]->data = data;
}

qerr sysparallel_task_workercount(sysparallel_task *task, qlong n) {
    if (!task)
        return -1;
    // The sign is dropped and zero stands for the processor count. With 8 workers and 4
    // processors, -6 gives 6, 20 gives 8 and 0 gives 4.
    qlong active = n < 0 ? -n : n;
    if (active > task->workercount)
        active = task->workercount;
    if (active <= 0) {
        active = sysparallel_processorcount();
        if (active > task->workercount)
            active = task->workercount;
    }
    task->activecount = active;
    return 0;
}

// The id and the place in the task's array are left to the caller; task_release frees only workers
// found in that array.
sysparallel_worker *sysparallel_worker_new(void *data, sysparallel_workerproc workerproc,
                                           sysparallel_task *task) {
    if (!workerproc || !task)
        return nullptr;
    sysparallel_init();
    auto *w = static_cast<sysparallel_worker *>(object_alloc(worker_class));
    if (!w)
        return nullptr;
    w->data = data;
    w->workerproc = workerproc;
    w->task = task;
    return w;
}

} // extern "C"
