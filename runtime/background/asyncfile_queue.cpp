/*
** runtime/background/asyncfile_queue.cpp
** The I/O thread and its ring of requests: requests run one at a time in
** the order queued; a synchronous caller waits for its own to be done.
*/
#include "runtime/background/asyncfile_internal.h"

#include "qor/legacy.h"
#include "qor/systhread.h"

#include <pthread.h>

#include <condition_variable>
#include <mutex>

namespace qor {

namespace {

enum SlotState { slot_done = 0, slot_queued = 1, slot_taken = 2 };

struct Slot {
    int state = slot_done;
    asyncfile_params *params = nullptr;
};

struct IoQueue {
    std::mutex lock;
    std::condition_variable work; // a request was queued
    std::condition_variable done; // a request was done
    Slot slots[ASYNCFILE_QUEUE_SIZE];
    qlong head = 0;  // the oldest outstanding request
    qlong count = 0; // outstanding: queued or being done
    uint64_t queued_total = 0;
    uint64_t done_total = 0;
    systhread thread = nullptr;
    pthread_t io_thread{};
    bool started = false;
    bool exiting = false;
};

IoQueue &queue() {
    static IoQueue *q = new IoQueue(); // lives as long as the process
    return *q;
}

void *io_main(void *) {
    IoQueue &q = queue();
    {
        const std::lock_guard<std::mutex> hold(q.lock);
        q.io_thread = pthread_self();
    }
    for (;;) {
        asyncfile_params *p;
        {
            std::unique_lock<std::mutex> hold(q.lock);
            q.work.wait(hold, [&] { return q.count > 0 && q.slots[q.head].state == slot_queued; });
            q.slots[q.head].state = slot_taken;
            p = q.slots[q.head].params;
        }
        const bool quit = p->kind == asyncfile_kind_quit;
        asyncfile_perform(p);
        if (p->callback)
            p->callback(p);
        {
            const std::lock_guard<std::mutex> hold(q.lock);
            q.slots[q.head] = Slot{};
            q.head = (q.head + 1) % ASYNCFILE_QUEUE_SIZE;
            --q.count;
            ++q.done_total;
        }
        q.done.notify_all();
        if (quit)
            return nullptr;
    }
}

void terminate_at_quit(void *) { asyncfile_terminate(); }

} // namespace

void asyncfile_start() {
    IoQueue &q = queue();
    {
        const std::lock_guard<std::mutex> hold(q.lock);
        if (q.started)
            return;
        q.started = true;
        if (systhread_create(io_main, nullptr, 0, 0, 0, &q.thread) != 0)
            q.thread = nullptr;
    }
    quittask_install(terminate_at_quit, nullptr);
}

qerr asyncfile_makerequest(asyncfile_params *p) {
    if (!p)
        return -1;
    asyncfile_start();
    IoQueue &q = queue();
    std::unique_lock<std::mutex> hold(q.lock);
    const bool quit = p->kind == asyncfile_kind_quit;
    if ((q.exiting && !quit) || !q.thread || q.count >= ASYNCFILE_QUEUE_SIZE)
        return -1;
    // A callback waiting for a request behind its own would wait for ever.
    if ((p->flags & ASYNCFILE_SYNCHRONOUS) && pthread_equal(q.io_thread, pthread_self()))
        return -1;
    Slot &slot = q.slots[(q.head + q.count) % ASYNCFILE_QUEUE_SIZE];
    slot.state = slot_queued;
    slot.params = p;
    ++q.count;
    const uint64_t mine = ++q.queued_total;
    q.work.notify_one();
    // Requests are done in order, so the count of those done says when
    // this one is; a condition wait takes the place of polling.
    if (p->flags & ASYNCFILE_SYNCHRONOUS)
        q.done.wait(hold, [&] { return q.done_total >= mine; });
    return 0;
}

} // namespace qor

extern "C" {

void asyncfile_init(void) { qor::asyncfile_start(); }

void asyncfile_terminate(void) {
    qor::IoQueue &q = qor::queue();
    {
        const std::lock_guard<std::mutex> hold(q.lock);
        if (!q.started || q.exiting)
            return;
        q.exiting = true;
    }
    asyncfile_params quit{};
    quit.kind = qor::asyncfile_kind_quit;
    quit.flags = ASYNCFILE_SYNCHRONOUS;
    if (qor::asyncfile_makerequest(&quit) == 0) {
        systhread_join(q.thread, nullptr);
        const std::lock_guard<std::mutex> hold(q.lock);
        q.thread = nullptr;
    }
}

} // extern "C"
