/*
** qor/sysparallel.h
** Parallel tasks: one worker procedure run on several threads at once,
** the last share on the calling thread and the others on a pool of worker
** threads that wait between executions.
*/
#ifndef QOR_SYSPARALLEL_H
#define QOR_SYSPARALLEL_H

#include "qor/types.h"

QOR_BEGIN_DECLS

/* The most workers one task makes. */
#define SYSPARALLEL_MAX_WORKERS 64

/* Priority bytes: low tasks share one pool; medium and high tasks each get
   a pool of their own. High slot threads take the scheduling policy of the
   thread that first executed a high task. */
enum sysparallel_priority {
    SYSPARALLEL_PRIORITY_LOW = 0,
    SYSPARALLEL_PRIORITY_MEDIUM = 4,
    SYSPARALLEL_PRIORITY_HIGH = 8,
    SYSPARALLEL_PRIORITY_OWNPOOL = 0x20,
    SYSPARALLEL_PRIORITY_OWNPOOL_ALT = 0x80
};

struct _sysparallel_task;
struct _sysparallel_worker;

typedef void (*sysparallel_workerproc)(struct _sysparallel_worker *worker);

typedef struct _sysparallel_worker {
    object w_ob;
    void *w_obex;
    void *data;
    sysparallel_workerproc workerproc;
    struct _sysparallel_task *task;
    qlong id; /* 0 .. the task's worker count - 1 */
    double begintime;
    double endtime;
} sysparallel_worker;

typedef struct _sysparallel_task {
    object t_ob;
    void *t_obex;
    void *data;
    sysparallel_workerproc workerproc;
    qlong activecount; /* workers one execution runs */
    sysparallel_worker **workers; /* SYSPARALLEL_MAX_WORKERS slots */
    char priority;
    char benchmark; /* non-zero: executions record timer milliseconds */
    qlong iteration; /* the worker procedures' own */
    double begintime;
    double endtime;
    qlong cancelled; /* read it with __atomic_load_n(&task->cancelled, __ATOMIC_RELAXED) */
    void *ownpool;
    qlong workercount;
} sysparallel_task;

/* Registers the two classes; runs once, on the first sysparallel_task_new. */
QOR_API void sysparallel_init(void);
/* Null without a procedure or memory. A count of 0 or less is the processor
   count; at most SYSPARALLEL_MAX_WORKERS are made. */
QOR_API sysparallel_task *sysparallel_task_new(void *data, sysparallel_workerproc workerproc,
                                               qlong count);
QOR_API void sysparallel_task_free(sysparallel_task *task);
/* 0, or -1 when the task's pool is running another execution. */
QOR_API qerr sysparallel_task_execute(sysparallel_task *task);
QOR_API void sysparallel_task_cancel(sysparallel_task *task);
QOR_API void sysparallel_task_workerproc(sysparallel_task *task, sysparallel_workerproc fn);
QOR_API void sysparallel_task_data(sysparallel_task *task, void *data);
/* Active count = min(worker count, |n|); 0 means the processor count, never
   more than the worker count. */
QOR_API qerr sysparallel_task_workercount(sysparallel_task *task, qlong n);
QOR_API void sysparallel_task_benchprint(sysparallel_task *task);

QOR_API sysparallel_worker *sysparallel_worker_new(void *data, sysparallel_workerproc workerproc,
                                                   sysparallel_task *task);
QOR_API void sysparallel_worker_free(sysparallel_worker *worker);
QOR_API void sysparallel_worker_execute(sysparallel_worker *worker);

/* The processors this process may run on. */
QOR_API qlong sysparallel_processorcount(void);

QOR_END_DECLS

#endif
