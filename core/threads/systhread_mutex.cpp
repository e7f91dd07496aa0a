/*
** core/threads/systhread_mutex.cpp
** Mutexes of three kinds, and locking a mutex that a variable holds,
** making it on first use.
*/
#include "core/threads/systhread_internal.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <pthread.h>

// Wraps pthread mutexes in heap records whose kind is chosen by flags. Callers either make a mutex
// explicitly, or let systhread_mutex_newlock make it in their variable on first use and lock it.
// One static mutex serialises that lazy creation, so racing threads end up with the same record.
struct systhread_mutex_record {
    pthread_mutex_t mutex;
};

namespace {

// Guards lazy creation; statically initialised so that lazy creation works
// before start-up has run.
pthread_mutex_t g_lazy_creation = PTHREAD_MUTEX_INITIALIZER;

// Recursive wins when both flags are set.
int native_kind(qlong flags) {
    if (flags & SYSTHREAD_MUTEX_RECURSIVE)
        return PTHREAD_MUTEX_RECURSIVE;
    if (flags & SYSTHREAD_MUTEX_ERRORCHECK)
        return PTHREAD_MUTEX_ERRORCHECK;
    return PTHREAD_MUTEX_NORMAL;
}

} // namespace

extern "C" {

qerr systhread_mutex_new(systhread_mutex *mutex, qlong flags) {
    if (!mutex)
        return QERR_GENERIC;
    *mutex = nullptr;
    auto *record =
        static_cast<systhread_mutex_record *>(std::calloc(1, sizeof(systhread_mutex_record)));
    if (!record)
        return QERR_GENERIC;
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, native_kind(flags));
    int err = pthread_mutex_init(&record->mutex, &attr);
    pthread_mutexattr_destroy(&attr);
    if (err) {
        std::free(record);
        return err;
    }
    *mutex = record;
    return 0;
}

qerr systhread_mutex_free(systhread_mutex mutex) {
    if (mutex) {
        pthread_mutex_destroy(&mutex->mutex);
        std::free(mutex);
    }
    return 0;
}

qerr systhread_mutex_lock(systhread_mutex mutex) {
    return mutex ? pthread_mutex_lock(&mutex->mutex) : EINVAL;
}

qerr systhread_mutex_unlock(systhread_mutex mutex) {
    return mutex ? pthread_mutex_unlock(&mutex->mutex) : EINVAL;
}

qerr systhread_mutex_trylock(systhread_mutex mutex) {
    return mutex ? pthread_mutex_trylock(&mutex->mutex) : EINVAL;
}

// Returns with the mutex locked on success. Once the variable is filled, the acquire load finds
// the mutex without touching the shared guard.
qerr systhread_mutex_newlock(systhread_mutex *mutex, qlong flags) {
    if (!mutex)
        return QERR_GENERIC;
    std::atomic_ref<systhread_mutex> slot(*mutex);
    systhread_mutex existing = slot.load(std::memory_order_acquire);
    if (existing)
        return systhread_mutex_lock(existing);
    qerr made = 0;
    pthread_mutex_lock(&g_lazy_creation);
    // Another thread may have created it while this one waited for the guard. Relaxed is enough,
    // as the guard already orders the two.
    existing = slot.load(std::memory_order_relaxed);
    if (!existing) {
        made = systhread_mutex_new(&existing, flags);
        // Release makes the finished record visible to the acquire load above. After a failed
        // creation this stores null, so a later call tries again.
        slot.store(existing, std::memory_order_release);
    }
    // Released before locking the new mutex, so a long wait for one mutex does not hold up the
    // creation of others.
    pthread_mutex_unlock(&g_lazy_creation);
    return existing ? systhread_mutex_lock(existing) : made;
}

} // extern "C"

namespace qor {

// The mutex must not be null; the condition waits check that first.
pthread_mutex_t *mutex_native(systhread_mutex mutex) { return &mutex->mutex; }

} // namespace qor
