/*
** core/threads/rwlock_light.cpp
** The light read-write lock. Taking it for reading costs one atomic
** increment while no writer is about; waiting is busy spinning, bounded
** by the spin time when it is above 0. A caller that times out withdraws
** its announcement and holds nothing.
*/
#include "core/threads/rwlock.h"
#include "platform/system/thread_native.h"

namespace {

using qor::LightRwlock;

LightRwlock *light_of(systhread_rwlock lock) { return static_cast<LightRwlock *>(lock); }

// The start of a bounded wait; an unbounded one never reads the clock.
struct SpinDeadline {
    double limit;
    double start;

    explicit SpinDeadline(const LightRwlock *x)
        : limit(x->spintime.load(std::memory_order_relaxed)),
          start(limit > 0 ? qor::monotonic_ms() : 0) {}

    bool passed() const { return limit > 0 && qor::monotonic_ms() - start > limit; }
};

} // namespace

extern "C" {

qerr systhread_lite_rwlock_rdlock(systhread_rwlock lock) {
    if (!lock)
        return QERR_GENERIC;
    LightRwlock *x = light_of(lock);
    x->readers.fetch_add(1);
    if (x->writers.load() == 0)
        return 0;
    SpinDeadline deadline(x);
    qor::SpinPause spin;
    for (;;) {
        // A writer has announced itself and may be waiting for the readers
        // to drain: step aside while it works, or the two wait for each
        // other for ever.
        x->readers.fetch_sub(1);
        while (x->writers.load() != 0) {
            if (deadline.passed())
                return QERR_GENERIC;
            spin.pause();
        }
        x->readers.fetch_add(1);
        if (x->writers.load() == 0)
            return 0;
    }
}

qerr systhread_lite_rwlock_tryrdlock(systhread_rwlock lock) {
    if (!lock)
        return QERR_GENERIC;
    LightRwlock *x = light_of(lock);
    x->readers.fetch_add(1);
    if (x->writers.load() == 0)
        return 0;
    x->readers.fetch_sub(1);
    return QERR_GENERIC;
}

qerr systhread_lite_rwlock_rdunlock(systhread_rwlock lock) {
    if (!lock)
        return QERR_GENERIC;
    light_of(lock)->readers.fetch_sub(1);
    return 0;
}

qerr systhread_lite_rwlock_wrlock(systhread_rwlock lock) {
    if (!lock)
        return QERR_GENERIC;
    LightRwlock *x = light_of(lock);
    if (systhread_mutex_lock(x->writer) != 0)
        return QERR_GENERIC;
    x->writers.fetch_add(1);
    SpinDeadline deadline(x);
    qor::SpinPause spin;
    while (x->readers.load() != 0) {
        if (deadline.passed()) {
            x->writers.fetch_sub(1);
            systhread_mutex_unlock(x->writer);
            return QERR_GENERIC;
        }
        spin.pause();
    }
    return 0;
}

qerr systhread_lite_rwlock_trywrlock(systhread_rwlock lock) {
    if (!lock)
        return QERR_GENERIC;
    LightRwlock *x = light_of(lock);
    if (systhread_mutex_trylock(x->writer) != 0)
        return QERR_GENERIC;
    x->writers.fetch_add(1);
    if (x->readers.load() == 0)
        return 0;
    x->writers.fetch_sub(1);
    systhread_mutex_unlock(x->writer);
    return QERR_GENERIC;
}

qerr systhread_lite_rwlock_wrunlock(systhread_rwlock lock) {
    if (!lock)
        return QERR_GENERIC;
    LightRwlock *x = light_of(lock);
    x->writers.fetch_sub(1);
    systhread_mutex_unlock(x->writer);
    return 0;
}

qerr systhread_lite_rwlock_free(systhread_rwlock lock) {
    if (!lock)
        return QERR_GENERIC;
    LightRwlock *x = light_of(lock);
    systhread_mutex_free(x->writer);
    x->writer = nullptr;
    return 0;
}

qerr systhread_lite_rwlock_setspintime(systhread_rwlock lock, double milliseconds) {
    if (!lock)
        return QERR_GENERIC;
    light_of(lock)->spintime.store(milliseconds, std::memory_order_relaxed);
    return 0;
}

qerr systhread_lite_rwlock_getspintime(systhread_rwlock lock, double *milliseconds) {
    if (!lock || !milliseconds)
        return QERR_GENERIC;
    *milliseconds = light_of(lock)->spintime.load(std::memory_order_relaxed);
    return 0;
}

} // extern "C"

namespace qor {

const RwlockTable g_light_rwlock_table = {
    systhread_lite_rwlock_rdlock,      systhread_lite_rwlock_tryrdlock,
    systhread_lite_rwlock_rdunlock,    systhread_lite_rwlock_wrlock,
    systhread_lite_rwlock_trywrlock,   systhread_lite_rwlock_wrunlock,
    systhread_lite_rwlock_free,        systhread_lite_rwlock_setspintime,
    systhread_lite_rwlock_getspintime,
};

qerr light_rwlock_init(LightRwlock *lock) {
    lock->table = &g_light_rwlock_table;
    return systhread_mutex_new(&lock->writer, SYSTHREAD_MUTEX_NORMAL) ? -1 : 0;
}

} // namespace qor
