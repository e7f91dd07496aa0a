/*
** runtime/workers/sysparallel_worker.cpp
** One worker of a parallel task: running its procedure, timed when the
** task benchmarks; and the processor count the default worker count uses.
*/
#include "platform/system/thread_scheduling.h"

#include "qor/sysparallel.h"
#include "qor/systimer.h"

extern "C" {

void sysparallel_worker_free(sysparallel_worker *) {}

void sysparallel_worker_execute(sysparallel_worker *worker) {
    if (!worker || !worker->workerproc)
        return;
    const bool timed = worker->task && worker->task->benchmark;
    worker->begintime = timed ? systimer_gettime() : 0;
    worker->workerproc(worker);
    worker->endtime = timed ? systimer_gettime() : 0;
}

qlong sysparallel_processorcount(void) { return qor::platform::processors_allowed(); }

} // extern "C"
