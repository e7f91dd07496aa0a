/*
** core/threads/systhread_internal.h
** The thread layer's own arithmetic, shared with its tests.
*/
#pragma once

#include "qor/systhread.h"

#include <ctime>
#include <pthread.h>

namespace qor {

/* Maps -30..30 linearly onto [minimum, maximum] of a scheduling policy,
   keeping the integer part. Out-of-range priorities map past the ends
   (the platform refuses them), never past the range of int. */
int priority_to_native(qlong priority, int minimum, int maximum);
/* The inverse, truncated; 0 for a policy without a range of priorities. */
qlong priority_from_native(int native, int minimum, int maximum);

/* The microseconds systhread_sleep waits for a time argument. */
uint32_t sleep_microseconds_for(qlong time);

/* The platform mutex inside a mutex record. */
pthread_mutex_t *mutex_native(systhread_mutex mutex);

/* The relative wait systhread_cond_timedwait makes for a time in seconds. */
struct timespec timedwait_interval(double seconds);

} // namespace qor
