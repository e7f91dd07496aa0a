/*
** core/threads/systhread_cond.cpp
** Condition variables, with waits bounded by a relative time in seconds.
*/
#include "core/threads/systhread_internal.h"
#include "platform/system/thread_native.h"

#include <cerrno>
#include <cstdlib>
#include <pthread.h>

// Wraps a pthread condition variable in a heap record and adds waits limited by a time in seconds.
// Both waits borrow the platform mutex through mutex_native, and the caller must hold that mutex.
// As with any POSIX condition, a wait can return without a signal, so callers test their condition
// again in a loop.
struct systhread_cond_record {
    pthread_cond_t cond;
};

namespace qor {

struct timespec timedwait_interval(double seconds) {
    // Not positive (NaN included): the wait has already run out.
    if (!(seconds > 0))
        return {0, 0};
    // Tested before the cast below, since 2^31 seconds no longer fits int32_t.
    if (seconds >= 2147483648.0)
        return {31536000, 0}; // 365 days
    // 1.25 seconds becomes 1 second and 250000000 nanoseconds.
    auto whole = static_cast<int32_t>(seconds);
    long nanoseconds = static_cast<long>((seconds - whole) * 1e9);
    // A timespec is valid only with fewer than 1e9 nanoseconds.
    if (nanoseconds > 999999999L)
        nanoseconds = 999999999L;
    return {whole, nanoseconds};
}

} // namespace qor

extern "C" {

qerr systhread_cond_new(systhread_cond *cond, qlong) {
    if (!cond)
        return QERR_GENERIC;
    *cond = nullptr;
    auto *record =
        static_cast<systhread_cond_record *>(std::calloc(1, sizeof(systhread_cond_record)));
    if (!record)
        return QERR_GENERIC;
    int err = qor::cond_init_monotonic(&record->cond);
    if (err) {
        std::free(record);
        return err;
    }
    *cond = record;
    return 0;
}

// Null is accepted and does nothing; no thread may still be waiting.
qerr systhread_cond_free(systhread_cond cond) {
    if (cond) {
        pthread_cond_destroy(&cond->cond);
        std::free(cond);
    }
    return 0;
}

qerr systhread_cond_wait(systhread_cond cond, systhread_mutex mutex) {
    if (!cond || !mutex)
        return EINVAL;
    return pthread_cond_wait(&cond->cond, qor::mutex_native(mutex));
}

qerr systhread_cond_timedwait(systhread_cond cond, systhread_mutex mutex, double seconds) {
    if (!cond || !mutex)
        return EINVAL;
    return qor::cond_timedwait_relative(&cond->cond, qor::mutex_native(mutex),
                                        qor::timedwait_interval(seconds));
}

qerr systhread_cond_signal(systhread_cond cond) {
    return cond ? pthread_cond_signal(&cond->cond) : EINVAL;
}

qerr systhread_cond_broadcast(systhread_cond cond) {
    return cond ? pthread_cond_broadcast(&cond->cond) : EINVAL;
}

} // extern "C"
