/*
** qor/systhread.h
** Threads, critical regions, mutexes, conditions, read-write locks and
** per-thread values. Results are the platform's error codes (0 on
** success) unless a function says otherwise.
*/
#ifndef QOR_SYSTHREAD_H
#define QOR_SYSTHREAD_H

#include "qor/types.h"

QOR_BEGIN_DECLS

/* A thread of the platform; null is no thread. */
typedef struct systhread_opaque *systhread;
/* A recursive region; null and CRITICAL_GLOBAL both name the global one. */
typedef struct critical_region *critical;
typedef struct systhread_mutex_record *systhread_mutex;
typedef struct systhread_cond_record *systhread_cond;
typedef struct systhread_rwlock_record *systhread_rwlock;
typedef uint64_t systhread_key;

typedef void *(*systhread_entry)(void *arg);
typedef void (*systhread_key_destructor)(void *value);

#define CRITICAL_GLOBAL ((critical)(intptr_t)-1)

/* Thread priorities run from -30 (lowest) over 0 (middle) to 30 (highest)
   of the thread's scheduling policy. */
#define SYSTHREAD_PRIORITY_MIN (-30)
#define SYSTHREAD_PRIORITY_DEFAULT 0
#define SYSTHREAD_PRIORITY_MAX 30

/* Mutex kinds, by creation flags. */
enum systhread_mutex_flags {
    SYSTHREAD_MUTEX_NORMAL = 0,
    SYSTHREAD_MUTEX_ERRORCHECK = 1,
    SYSTHREAD_MUTEX_RECURSIVE = 2
};

/* Read-write lock kinds. */
enum systhread_rwlock_type {
    SYSTHREAD_RWLOCK_SYSTEM = 0, /* sleeps while it waits */
    SYSTHREAD_RWLOCK_LIGHT = 1   /* spins, optionally bounded by a spin time */
};

/* Critical regions */
QOR_API void critical_new(critical *crit);
QOR_API void critical_enter(critical crit);
QOR_API void critical_exit(critical crit);
/* 0 when entered, else the platform's busy code; never waits. */
QOR_API qerr critical_tryenter(critical crit);
QOR_API void critical_free(critical crit);

/* Threads */
QOR_API void systhread_init(void);
/* stacksize and flags are not used. -1 when out of memory. */
QOR_API qerr systhread_create(systhread_entry entry, void *arg, qlong stacksize, qlong priority,
                              qlong flags, systhread *thread);
QOR_API systhread systhread_self(void);
QOR_API qlong systhread_equal(systhread a, systhread b);
QOR_API void systhread_exit(qlong status);
/* -1 for a null thread; status receives the low 32 bits of the exit value. */
QOR_API qerr systhread_join(systhread thread, uint32_t *status);
QOR_API qerr systhread_detach(systhread thread);
QOR_API qerr systhread_terminate(systhread thread);
QOR_API void systhread_shutdown(void);
QOR_API qerr systhread_setpriority(systhread thread, qlong priority);
QOR_API qlong systhread_getpriority(systhread thread);
QOR_API void systhread_eliminatedenormals(void);
/* Positive: milliseconds; zero or negative: microseconds, negated. */
QOR_API void systhread_sleep(qlong time);

/* Thread tests and stacks */
QOR_API qlong systhread_ismainthread(void);
QOR_API qlong systhread_istimerthread(void);
QOR_API void systhread_timerstacksetup(void);
QOR_API void systhread_markasaudiothread_begin(void);
QOR_API void systhread_markasaudiothread_end(void);
QOR_API qlong systhread_isaudiothread(void);
QOR_API qlong systhread_getstacksize(void);
/* Below this address the calling thread's stack is nearly exhausted. */
QOR_API void *systhread_getstackbase(void);

/* Per-thread values under keys; a destructor is refused (-1). */
QOR_API qerr systhread_key_create(systhread_key *key, systhread_key_destructor destructor);
QOR_API qerr systhread_key_delete(systhread_key key);
QOR_API qerr systhread_setspecific(systhread_key key, const void *value);
QOR_API void *systhread_getspecific(systhread_key key);

/* Mutexes */
QOR_API qerr systhread_mutex_new(systhread_mutex *mutex, qlong flags);
QOR_API qerr systhread_mutex_free(systhread_mutex mutex);
QOR_API qerr systhread_mutex_lock(systhread_mutex mutex);
QOR_API qerr systhread_mutex_unlock(systhread_mutex mutex);
QOR_API qerr systhread_mutex_trylock(systhread_mutex mutex);
/* Locks the mutex held in *mutex, creating it first when *mutex is null;
   two threads never create two mutexes for one variable. */
QOR_API qerr systhread_mutex_newlock(systhread_mutex *mutex, qlong flags);

/* Conditions */
QOR_API qerr systhread_cond_new(systhread_cond *cond, qlong flags);
QOR_API qerr systhread_cond_free(systhread_cond cond);
QOR_API qerr systhread_cond_wait(systhread_cond cond, systhread_mutex mutex);
/* Waits at most that many seconds from now. */
QOR_API qerr systhread_cond_timedwait(systhread_cond cond, systhread_mutex mutex, double seconds);
QOR_API qerr systhread_cond_signal(systhread_cond cond);
QOR_API qerr systhread_cond_broadcast(systhread_cond cond);

/* Read-write locks. The light lock answers 0 or -1 (failure, time-out). */
QOR_API qerr systhread_rwlock_new(systhread_rwlock *lock, qlong type);
QOR_API qerr systhread_rwlock_free(systhread_rwlock lock);
QOR_API qerr systhread_rwlock_rdlock(systhread_rwlock lock);
QOR_API qerr systhread_rwlock_tryrdlock(systhread_rwlock lock);
QOR_API qerr systhread_rwlock_rdunlock(systhread_rwlock lock);
QOR_API qerr systhread_rwlock_wrlock(systhread_rwlock lock);
QOR_API qerr systhread_rwlock_trywrlock(systhread_rwlock lock);
QOR_API qerr systhread_rwlock_wrunlock(systhread_rwlock lock);
/* Spin time in milliseconds, light locks only (-1 for the system lock). */
QOR_API qerr systhread_rwlock_setspintime(systhread_rwlock lock, double milliseconds);
QOR_API qerr systhread_rwlock_getspintime(systhread_rwlock lock, double *milliseconds);

/* The operations behind the two kinds. */
QOR_API qerr systhread_pthread_rwlock_rdlock(systhread_rwlock lock);
QOR_API qerr systhread_pthread_rwlock_tryrdlock(systhread_rwlock lock);
QOR_API qerr systhread_pthread_rwlock_rdunlock(systhread_rwlock lock);
QOR_API qerr systhread_pthread_rwlock_wrlock(systhread_rwlock lock);
QOR_API qerr systhread_pthread_rwlock_trywrlock(systhread_rwlock lock);
QOR_API qerr systhread_pthread_rwlock_wrunlock(systhread_rwlock lock);
QOR_API qerr systhread_pthread_rwlock_free(systhread_rwlock lock);

QOR_API qerr systhread_lite_rwlock_rdlock(systhread_rwlock lock);
QOR_API qerr systhread_lite_rwlock_tryrdlock(systhread_rwlock lock);
QOR_API qerr systhread_lite_rwlock_rdunlock(systhread_rwlock lock);
QOR_API qerr systhread_lite_rwlock_wrlock(systhread_rwlock lock);
QOR_API qerr systhread_lite_rwlock_trywrlock(systhread_rwlock lock);
QOR_API qerr systhread_lite_rwlock_wrunlock(systhread_rwlock lock);
QOR_API qerr systhread_lite_rwlock_free(systhread_rwlock lock);
QOR_API qerr systhread_lite_rwlock_setspintime(systhread_rwlock lock, double milliseconds);
QOR_API qerr systhread_lite_rwlock_getspintime(systhread_rwlock lock, double *milliseconds);

QOR_END_DECLS

#endif
