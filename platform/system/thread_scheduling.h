/*
** platform/system/thread_scheduling.h
** What parallel work needs to know of the scheduler of Linux: how many
** processors this process may run on, and a thread's scheduling policy,
** read from one thread and applied to another.
*/
#pragma once

namespace qor::platform {

/* The number of processors in this process's affinity mask, so that a
   container's limit is honoured; at least 1. */
long processors_allowed();

/* A scheduling policy and priority, as the POSIX calls give them. */
struct SchedulingPolicy {
    int policy;
    int priority;
};

/* Reads the calling thread's policy; 0 or the platform's error code. */
int scheduling_policy_read(SchedulingPolicy *out);
/* Gives the calling thread that policy; 0 or the platform's error code. */
int scheduling_policy_apply(const SchedulingPolicy &policy);

} // namespace qor::platform
