/*
** core/containers/linklist_lock.cpp — the two lock sides of a linked list: a mutex
** serves both, a read-write lock its own two, and a read-only mutex list or
** a list of any other kind takes nothing.
*/
#include "core/containers/linklist_internal.h"

#include "qor/systhread.h"

namespace qor {

namespace {

enum Side { NOTHING = 0, MUTEX = 1, READ = 2, WRITE = 3 };

ListLock ll_lock(linklist *x, bool write) {
    void *lock = x->l_lock;
    if (!lock)
        return {nullptr, NOTHING};
    if (x->l_locktype == LINKLIST_LOCK_RWLOCK) {
        auto rw = static_cast<systhread_rwlock>(lock);
        if (write) {
            systhread_rwlock_wrlock(rw);
            return {lock, WRITE};
        }
        systhread_rwlock_rdlock(rw);
        return {lock, READ};
    }
    if (x->l_locktype == LINKLIST_LOCK_MUTEX && !x->l_readonly) {
        systhread_mutex_lock(static_cast<systhread_mutex>(lock));
        return {lock, MUTEX};
    }
    return {nullptr, NOTHING};
}

// Every taking of the write side counts as an edit, before anything
// changes, so that a walk reading ahead sees that it must look again.
void ll_count_edit(linklist *x) {
    std::atomic_ref<qlong> edits(x->l_edits);
    edits.store(edits.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

} // namespace

ListLock ll_rdlock(linklist *x) { return ll_lock(x, false); }

ListLock ll_wrlock_unshared(linklist *x) {
    ll_count_edit(x);
    return {nullptr, NOTHING};
}
ListLock ll_wrlock(linklist *x) {
    ListLock held = ll_lock(x, true);
    ll_count_edit(x);
    return held;
}

void ll_unlock(ListLock held) {
    switch (held.side) {
    case MUTEX:
        systhread_mutex_unlock(static_cast<systhread_mutex>(held.lock));
        break;
    case READ:
        systhread_rwlock_rdunlock(static_cast<systhread_rwlock>(held.lock));
        break;
    case WRITE:
        systhread_rwlock_wrunlock(static_cast<systhread_rwlock>(held.lock));
        break;
    default:
        break;
    }
}

qerr ll_makelock(linklist *x) {
    x->l_lock = nullptr;
    if (x->l_locktype == LINKLIST_LOCK_MUTEX) {
        systhread_mutex m = nullptr;
        if (systhread_mutex_new(&m, SYSTHREAD_MUTEX_NORMAL) != 0 || !m)
            return QERR_GENERIC;
        x->l_lock = m;
    } else if (x->l_locktype == LINKLIST_LOCK_RWLOCK) {
        systhread_rwlock rw = nullptr;
        if (systhread_rwlock_new(&rw, SYSTHREAD_RWLOCK_SYSTEM) != 0 || !rw)
            return QERR_GENERIC;
        x->l_lock = rw;
    }
    return 0;
}

void ll_freelock(linklist *x) {
    if (!x->l_lock)
        return;
    if (x->l_locktype == LINKLIST_LOCK_RWLOCK)
        systhread_rwlock_free(static_cast<systhread_rwlock>(x->l_lock));
    else
        systhread_mutex_free(static_cast<systhread_mutex>(x->l_lock));
    x->l_lock = nullptr;
}

} // namespace qor
