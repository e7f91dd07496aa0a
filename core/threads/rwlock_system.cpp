/*
** core/threads/rwlock_system.cpp
** The system read-write lock: the platform's lock, which sleeps while it
** waits. It answers the platform's codes and has no spin time.
*/
#include "core/threads/rwlock.h"

#include <cerrno>

namespace {

// Implements the system kind of read-write lock by handing each operation to the pthread_rwlock_t
// inside the record. system_rwlock_init attaches the table, and the public calls then arrive
// through it. The handle is downcast unchecked, so it must be a lock of this kind; null answers
// EINVAL.
pthread_rwlock_t *native_of(systhread_rwlock lock) {
    return &static_cast<qor::SystemRwlock *>(lock)->lock;
}

} // namespace

extern "C" {

qerr systhread_pthread_rwlock_rdlock(systhread_rwlock lock) {
    return lock ? pthread_rwlock_rdlock(native_of(lock)) : EINVAL;
}

qerr systhread_pthread_rwlock_tryrdlock(systhread_rwlock lock) {
    return lock ? pthread_rwlock_tryrdlock(native_of(lock)) : EINVAL;
}

// POSIX has one unlock for both sides, so this and wrunlock make the same call.
qerr systhread_pthread_rwlock_rdunlock(systhread_rwlock lock) {
    return lock ? pthread_rwlock_unlock(native_of(lock)) : EINVAL;
}

qerr systhread_pthread_rwlock_wrlock(systhread_rwlock lock) {
    return lock ? pthread_rwlock_wrlock(native_of(lock)) : EINVAL;
}

qerr systhread_pthread_rwlock_trywrlock(systhread_rwlock lock) {
    return lock ? pthread_rwlock_trywrlock(native_of(lock)) : EINVAL;
}

qerr systhread_pthread_rwlock_wrunlock(systhread_rwlock lock) {
    return lock ? pthread_rwlock_unlock(native_of(lock)) : EINVAL;
}

// Leaves the record's memory alone; systhread_rwlock_free releases it afterwards.
qerr systhread_pthread_rwlock_free(systhread_rwlock lock) {
    return lock ? pthread_rwlock_destroy(native_of(lock)) : EINVAL;
}

} // extern "C"

namespace qor {

// Entries match RwlockTable's fields by position; the two nulls are the spin time slots.
const RwlockTable g_system_rwlock_table = {
    systhread_pthread_rwlock_rdlock,
    systhread_pthread_rwlock_tryrdlock,
    systhread_pthread_rwlock_rdunlock,
    systhread_pthread_rwlock_wrlock,
    systhread_pthread_rwlock_trywrlock,
    systhread_pthread_rwlock_wrunlock,
    systhread_pthread_rwlock_free,
    nullptr,
    nullptr,
};

qerr system_rwlock_init(SystemRwlock *lock) {
    lock->table = &g_system_rwlock_table;
    return pthread_rwlock_init(&lock->lock, nullptr);
}

} // namespace qor
