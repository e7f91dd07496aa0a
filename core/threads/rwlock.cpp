/*
** core/threads/rwlock.cpp
** Making and freeing read-write locks, and the public calls that dispatch
** through a lock's table of operations.
*/
#include "core/threads/rwlock.h"
#include "qor/sysmem.h"

#include <new>

namespace {

// Creates read-write locks of two kinds and routes the public calls to the code of each kind.
// systhread_rwlock_new picks the record type, make_lock allocates it zeroed, and the init function
// sets its table pointer. Later calls reach their kind through that table. The caller's handle is
// filled in last, so after a failure it stays null.
template <typename Lock> qerr make_lock(systhread_rwlock *lock, qerr (*init)(Lock *)) {
    void *memory = sysmem_newptrclear(sizeof(Lock));
    if (!memory)
        return QERR_GENERIC;
    auto *made = new (memory) Lock;
    qerr err = init(made);
    if (err) {
        made->~Lock();
        sysmem_freeptr(memory);
        return err;
    }
    *lock = made;
    return 0;
}

} // namespace

extern "C" {

qerr systhread_rwlock_new(systhread_rwlock *lock, qlong type) {
    if (!lock)
        return QERR_GENERIC;
    *lock = nullptr;
    switch (type) {
    case SYSTHREAD_RWLOCK_SYSTEM:
        return make_lock<qor::SystemRwlock>(lock, qor::system_rwlock_init);
    case SYSTHREAD_RWLOCK_LIGHT:
        // Any failure becomes -1 here, while the system kind passes its code through.
        return make_lock<qor::LightRwlock>(lock, qor::light_rwlock_init) ? -1 : 0;
    default:
        return QERR_GENERIC;
    }
}

qerr systhread_rwlock_free(systhread_rwlock lock) {
    if (!lock)
        return QERR_GENERIC;
    qerr result = lock->table->free(lock);
    // The table's free tears down what the record holds; the memory itself goes here, whatever
    // that call answered.
    sysmem_freeptr(lock);
    return result;
}

// The slot is called without a null test, so both tables must fill all six of these.
#define QOR_RWLOCK_DISPATCH(slot)                                                                  \
    qerr systhread_rwlock_##slot(systhread_rwlock lock) {                                          \
        return lock ? lock->table->slot(lock) : -1;                                                \
    }

QOR_RWLOCK_DISPATCH(rdlock)
QOR_RWLOCK_DISPATCH(tryrdlock)
QOR_RWLOCK_DISPATCH(rdunlock)
QOR_RWLOCK_DISPATCH(wrlock)
QOR_RWLOCK_DISPATCH(trywrlock)
QOR_RWLOCK_DISPATCH(wrunlock)

qerr systhread_rwlock_setspintime(systhread_rwlock lock, double milliseconds) {
    if (!lock || !lock->table->setspintime)
        return QERR_GENERIC;
    return lock->table->setspintime(lock, milliseconds);
}

qerr systhread_rwlock_getspintime(systhread_rwlock lock, double *milliseconds) {
    if (!lock || !lock->table->getspintime)
        return QERR_GENERIC;
    return lock->table->getspintime(lock, milliseconds);
}

} // extern "C"
