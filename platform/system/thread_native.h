/*
** platform/system/thread_native.h
** What the thread layer needs from Linux beyond plain POSIX threads: the
** calling thread's stack size, the process's initial thread, relative timed
** waits, denormal flushing, a monotonic millisecond clock and spin pauses.
*/
#pragma once

#include <cstddef>
#include <cstdint>
#include <pthread.h>
#include <time.h>

namespace qor {

/* Stack size of the calling thread as the platform reports it, 0 when it
   cannot tell. */
size_t thread_native_stacksize();

/* True on the process's initial thread (its thread id is the process id). */
bool thread_is_process_main();

/* The soft stack limit of the process in bytes; 0 when unlimited or not
   readable. */
size_t process_stack_limit();

/* Conditions are timed against the monotonic clock, so a change of the
   wall clock neither shortens nor stretches a relative wait. */
int cond_init_monotonic(pthread_cond_t *cond);
/* Waits at most `relative` (normalised, not negative); ETIMEDOUT when it
   passes. */
int cond_timedwait_relative(pthread_cond_t *cond, pthread_mutex_t *mutex,
                            const struct timespec &relative);

/* Makes the calling thread's floating point flush denormal results and
   inputs to zero. */
void fpu_flush_denormals();

/* Milliseconds on a monotonic clock. */
double monotonic_ms();

/* Sleeps that many microseconds, resuming after signals. */
void sleep_microseconds(uint32_t microseconds);

/* One step of a busy wait: a processor pause, and now and then a yield so
   that a spinner never starves the thread it waits for. */
class SpinPause {
public:
    void pause();

private:
    uint32_t spins = 0;
};

} // namespace qor
