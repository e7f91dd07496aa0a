/*
** runtime/workers/parallel_pool.cpp
** A pool of worker threads: handing workers to slots, the slot threads'
** loop, waiting for the last worker, and stopping the threads.
*/
#include "runtime/workers/parallel_pool.h"

#include "qor/systhread.h"

#include <atomic>
#include <cassert>
#include <condition_variable>
#include <mutex>
#include <new>

namespace qor {

namespace {

enum SlotState { slot_idle = 0, slot_run = 1, slot_quit = 3 };

struct PoolSlot {
    systhread thread = nullptr;
    std::mutex lock;
    std::condition_variable wake;
    sysparallel_worker *worker = nullptr;
    int state = slot_idle;
    ParallelPool *pool = nullptr;
};

std::atomic<uint64_t> threads_started{0};

} // namespace

struct ParallelPool {
    PoolSlot slots[SYSPARALLEL_MAX_WORKERS];
    std::mutex control;
    std::condition_variable finished;
    qlong active = 0;
    bool claimed = false;
};

namespace {

void apply_first_scheduling(const sysparallel_worker *w) {
    const int p = static_cast<unsigned char>(w->task->priority);
    if (p & SYSPARALLEL_PRIORITY_HIGH)
        thread_policy_apply_to_self();
    else if (p & SYSPARALLEL_PRIORITY_MEDIUM)
        systhread_setpriority(systhread_self(), 15);
}

void worker_done(ParallelPool *pool) {
    const std::lock_guard<std::mutex> hold(pool->control);
    if (--pool->active <= 0)
        pool->finished.notify_all();
}

// The slot's lock is held for the thread's whole life and given up only
// while it waits, so a hand-over always finds the slot waiting.
void *slot_threadproc(void *arg) {
    auto *slot = static_cast<PoolSlot *>(arg);
    std::unique_lock<std::mutex> hold(slot->lock);
    bool first = true;
    for (;;) {
        if (slot->state == slot_run) {
            if (first)
                apply_first_scheduling(slot->worker);
            first = false;
            sysparallel_worker_execute(slot->worker);
            slot->worker = nullptr;
            slot->state = slot_idle;
            worker_done(slot->pool);
        } else if (slot->state == slot_quit) {
            return nullptr;
        } else {
            slot->wake.wait(hold);
        }
    }
}

// False when the slot has no thread and none can be started: the caller
// then runs the worker itself.
bool hand_over(ParallelPool *pool, PoolSlot &slot, sysparallel_worker *w) {
    const std::lock_guard<std::mutex> hold(slot.lock);
    assert(slot.state == slot_idle);
    if (!slot.thread) {
        systhread t = nullptr;
        if (systhread_create(slot_threadproc, &slot, 0, 0, 0, &t) != 0 || !t)
            return false;
        slot.thread = t;
        threads_started.fetch_add(1, std::memory_order_relaxed);
    }
    slot.worker = w;
    slot.pool = pool;
    slot.state = slot_run;
    slot.wake.notify_one();
    return true;
}

} // namespace

ParallelPool *parallel_pool_new() { return new (std::nothrow) ParallelPool(); }

void parallel_pool_free(ParallelPool *pool) {
    if (!pool)
        return;
    for (PoolSlot &slot : pool->slots) {
        if (!slot.thread)
            continue;
        {
            const std::lock_guard<std::mutex> hold(slot.lock);
            slot.state = slot_quit;
            slot.wake.notify_one();
        }
        systhread_join(slot.thread, nullptr);
        slot.thread = nullptr;
    }
    delete pool;
}

qerr parallel_pool_execute(ParallelPool *pool, sysparallel_task *task) {
    const qlong n = task->activecount;
    if (n < 2) {
        if (n == 1)
            sysparallel_worker_execute(task->workers[0]);
        return 0;
    }
    {
        // Testing for idle and claiming are one step: two executions that
        // race for the pool cannot both pass.
        const std::lock_guard<std::mutex> hold(pool->control);
        if (pool->claimed)
            return -1;
        pool->claimed = true;
        pool->active = n - 1;
    }
    for (qlong i = 0; i < n - 1; ++i)
        if (!hand_over(pool, pool->slots[i], task->workers[i])) {
            sysparallel_worker_execute(task->workers[i]);
            worker_done(pool);
        }
    sysparallel_worker_execute(task->workers[n - 1]);
    std::unique_lock<std::mutex> hold(pool->control);
    pool->finished.wait(hold, [pool] { return pool->active <= 0; });
    pool->claimed = false;
    return 0;
}

ParallelPool *parallel_pool_shared() {
    // Never freed: its threads may still be waiting when the process ends.
    static ParallelPool *shared = parallel_pool_new();
    return shared;
}

uint64_t parallel_pool_threads_started() { return threads_started.load(std::memory_order_relaxed); }

} // namespace qor
