/*
** core/threads/critical_region.cpp
** Critical regions: recursive mutexes, with one process-wide region that
** null and CRITICAL_GLOBAL both name.
*/
#include "core/threads/critical_region.h"
#include "qor/sysmem.h"

#include <new>
#include <pthread.h>

struct critical_region {
    pthread_mutex_t mutex;
};

namespace {

// Statically initialised, so the global region can be entered before any
// start-up step has run.
critical_region g_global_region = {PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP};

critical_region *region_of(critical crit) {
    return (!crit || crit == CRITICAL_GLOBAL) ? &g_global_region : crit;
}

} // namespace

namespace qor {

critical critical_global() { return &g_global_region; }

} // namespace qor

extern "C" {

void critical_new(critical *crit) {
    if (!crit)
        return;
    *crit = nullptr;
    void *memory = sysmem_newptrclear(sizeof(critical_region));
    if (!memory)
        return;
    auto *region = new (memory) critical_region;
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    int err = pthread_mutex_init(&region->mutex, &attr);
    pthread_mutexattr_destroy(&attr);
    if (err) {
        sysmem_freeptr(memory);
        return;
    }
    *crit = region;
}

void critical_enter(critical crit) { pthread_mutex_lock(&region_of(crit)->mutex); }

void critical_exit(critical crit) { pthread_mutex_unlock(&region_of(crit)->mutex); }

qerr critical_tryenter(critical crit) { return pthread_mutex_trylock(&region_of(crit)->mutex); }

void critical_free(critical crit) {
    // The global region lives as long as the process.
    if (!crit || crit == CRITICAL_GLOBAL)
        return;
    pthread_mutex_destroy(&crit->mutex);
    sysmem_freeptr(crit);
}

} // extern "C"
