/*
** runtime/workers/sysparallel_report.cpp
** The timing report of a benchmarking parallel task, posted line by line.
*/
#include "qor/post.h"
#include "qor/sysparallel.h"

extern "C" {

// Posts the time of the whole task, one line for each active worker, and their average, all worked
// out from the begin and end times that an execution leaves in the records; those are 0 after a
// run without the benchmark flag.
void sysparallel_task_benchprint(sysparallel_task *task) {
    if (!task)
        return;
    post("SYSPARALLEL BENCH");
    post("PROCESSOR COUNT: %d", static_cast<int>(sysparallel_processorcount()));
    post("WORKER COUNT: %d", static_cast<int>(task->activecount));
    post("TOTAL TASK TIME:  %f", task->endtime - task->begintime);
    double sum = 0;
    for (qlong i = 0; i < task->activecount; ++i) {
        const sysparallel_worker *w = task->workers ? task->workers[i] : nullptr;
        if (!w) {
            post("error trying to print worker[%d]", static_cast<int>(i));
            continue;
        }
        post("WORKER[%d] TIME:  %f", static_cast<int>(i), w->endtime - w->begintime);
        sum += w->endtime - w->begintime;
    }
    // A task without active workers posts 0 here instead of dividing by zero.
    post("AVERAGE WORKER TIME: %f", task->activecount > 0 ? sum / task->activecount : 0.0);
}

} // extern "C"
