/*
** core/threads/rwlock.h
** Read-write lock records: every kind starts with a pointer to its table
** of operations, which the public calls dispatch through.
*/
#pragma once

#include "qor/systhread.h"

#include <atomic>
#include <pthread.h>

namespace qor {

/* One table per kind, shared by all its locks; slots a kind lacks are null. */
struct RwlockTable {
    qerr (*rdlock)(systhread_rwlock);
    qerr (*tryrdlock)(systhread_rwlock);
    qerr (*rdunlock)(systhread_rwlock);
    qerr (*wrlock)(systhread_rwlock);
    qerr (*trywrlock)(systhread_rwlock);
    qerr (*wrunlock)(systhread_rwlock);
    qerr (*free)(systhread_rwlock);
    qerr (*setspintime)(systhread_rwlock, double);
    qerr (*getspintime)(systhread_rwlock, double *);
};

extern const RwlockTable g_system_rwlock_table;
extern const RwlockTable g_light_rwlock_table;

} // namespace qor

struct systhread_rwlock_record {
    const qor::RwlockTable *table;
};

namespace qor {

struct SystemRwlock : systhread_rwlock_record {
    pthread_rwlock_t lock;
};

/* Readers and writers announce themselves in the two counters; writers
   exclude each other with the writer mutex. */
struct LightRwlock : systhread_rwlock_record {
    std::atomic<double> spintime; /* milliseconds; 0 spins without bound */
    std::atomic<int32_t> readers;
    std::atomic<int32_t> writers;
    systhread_mutex writer;
};

/* Make a lock of the kind in memory from sysmem_newptrclear; 0 or the
   platform's code (the memory is then not used). */
qerr system_rwlock_init(SystemRwlock *lock);
qerr light_rwlock_init(LightRwlock *lock);

} // namespace qor
