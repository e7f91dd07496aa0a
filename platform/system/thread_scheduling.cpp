/*
** platform/system/thread_scheduling.cpp
** Processor count by affinity, and reading and applying a thread's POSIX
** scheduling policy.
*/
#include "platform/system/thread_scheduling.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

namespace qor::platform {

// Tells how many processors work can be spread over, and carries scheduling settings between
// threads: one thread calls scheduling_policy_read, and another passes the result to
// scheduling_policy_apply, since both act on their caller.
long processors_allowed() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // The call fails when the kernel's mask is larger than cpu_set_t; the count of online
    // processors then stands in.
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0)
            return n;
    }
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? online : 1;
}

int scheduling_policy_read(SchedulingPolicy *out) {
    struct sched_param param {};
    int policy = 0;
    const int err = pthread_getschedparam(pthread_self(), &policy, &param);
    if (err)
        return err;
    // out is written only on success.
    out->policy = policy;
    out->priority = param.sched_priority;
    return 0;
}

int scheduling_policy_apply(const SchedulingPolicy &policy) {
    struct sched_param param {};
    param.sched_priority = policy.priority;
    return pthread_setschedparam(pthread_self(), policy.policy, &param);
}

} // namespace qor::platform
