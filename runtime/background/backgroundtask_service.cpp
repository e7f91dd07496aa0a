/*
** runtime/background/backgroundtask_service.cpp
** The background service: starting its four worker threads, queueing
** requests, the workers' loop, and shutting it down.
*/
#include "runtime/background/backgroundtask_internal.h"

#include "qor/eventcontext.h"
#include "qor/post.h"
#include "qor/systhread.h"

#include <new>

namespace qor {

namespace {

// Requests pass through one queue to a fixed pool of worker threads, created when the first
// request is queued. A worker moves a request to the running list, calls its task and then its
// completion on the same thread, unlists it and frees it. One lock guards the lists, serials and
// flags, and is not held during a task or completion. Termination is final: later requests are
// refused.
constexpr int worker_count = 4;
systhread workers[worker_count] = {};

BackgroundRequest *next_request(BackgroundService &s) {
    std::unique_lock<std::mutex> hold(s.lock);
    s.work.wait(hold, [&] { return s.quit || !s.queued.empty(); });
    if (s.quit)
        return nullptr;
    BackgroundRequest *r = s.queued.front();
    s.queued.pop_front();
    // Both list changes happen under one hold of the lock, so a search by serial finds the request
    // on one list or the other.
    s.running.push_back(r);
    r->runner = pthread_self();
    r->state = bg_running;
    return r;
}

void run(BackgroundRequest *r) {
    backgroundtask *name = background_name(r);
    eventcontext_begin(EVENTCONTEXT_BACKGROUND, 0, nullptr, r->object);
    r->task(r->object, r->argument, name);
    {
        // Waiters read the state under the lock, so it changes under it. The request stays on the
        // running list until its completion returns, so a waiter on another thread waits for that
        // too.
        const std::lock_guard<std::mutex> hold(background_service().lock);
        r->state = bg_done;
    }
    if (r->completion)
        r->completion(r->object, r->argument, name);
    eventcontext_end();
}

// Waits for work with a condition rather than sleeping between looks.
void *worker_main(void *) {
    BackgroundService &s = background_service();
    while (BackgroundRequest *r = next_request(s)) {
        run(r);
        {
            const std::lock_guard<std::mutex> hold(s.lock);
            // Unlisted before it is freed below, so a search under the lock cannot reach a freed
            // request.
            s.running.remove(r);
            s.finished.notify_all();
        }
        background_discard(r);
    }
    return nullptr;
}

// Under the service's lock.
void start_locked(BackgroundService &s) {
    s.started = true;
    for (systhread &t : workers)
        if (const qerr err = systhread_create(worker_main, nullptr, 0, 0, 0, &t)) {
            // A null slot is skipped when the service is terminated.
            t = nullptr;
            error("backgroundtask thread could not be created: %d", static_cast<int>(err));
        }
}

} // namespace

BackgroundService &background_service() {
    static BackgroundService *s = new BackgroundService(); // lives as long as the process
    return *s;
}

void background_discard(BackgroundRequest *r) {
    background_method_free(r->call);
    delete r;
}

qerr background_queue(void *object, void *argument, backgroundtask_fn task,
                      backgroundtask_fn completion, backgroundtask **request, void *extra,
                      BackgroundMethodCall *call) {
    auto *r = new (std::nothrow) BackgroundRequest{extra,      bg_queued, object, argument, task,
                                                   completion, 0,         call,   {}};
    if (!r)
        return -1;
    BackgroundService &s = background_service();
    {
        const std::lock_guard<std::mutex> hold(s.lock);
        if (s.quit) {
            // Only the record goes: on failure the method call still belongs to the caller, which
            // frees it.
            delete r;
            return -1;
        }
        if (!s.started)
            start_locked(s);
        // Named before the lock is released, so the caller's variable is set before a worker can
        // start the task. Serials start at 1, so the name is not null.
        r->serial = s.next_serial++;
        s.queued.push_back(r);
        if (request)
            *request = background_name(r);
    }
    s.work.notify_one();
    return 0;
}

} // namespace qor

extern "C" {

qerr backgroundtask_execute(void *object, void *argument, backgroundtask_fn task,
                            backgroundtask_fn completion, backgroundtask **request, void *extra) {
    if (request)
        *request = nullptr;
    if (!task)
        return -1;
    return qor::background_queue(object, argument, task, completion, request, extra, nullptr);
}

void backgroundtask_terminate(void) {
    qor::BackgroundService &s = qor::background_service();
    std::list<qor::BackgroundRequest *> abandoned;
    {
        const std::lock_guard<std::mutex> hold(s.lock);
        if (s.quit)
            return;
        s.quit = true;
        abandoned.swap(s.queued);
    }
    s.work.notify_all();
    s.finished.notify_all();
    for (systhread &t : qor::workers)
        if (t) {
            systhread_join(t, nullptr);
            t = nullptr;
        }
    // Requests still queued at the end are freed with neither their task nor their completion
    // called.
    for (qor::BackgroundRequest *r : abandoned)
        qor::background_discard(r);
}

} // extern "C"
