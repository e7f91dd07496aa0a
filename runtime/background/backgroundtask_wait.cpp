/*
** runtime/background/backgroundtask_wait.cpp
** Cancelling and waiting for background requests, one by one or all of
** one object's; never waiting for a request that runs on the calling
** thread, which would wait for ever.
*/
#include "runtime/background/backgroundtask_internal.h"

#include <algorithm>
#include <vector>

namespace qor {

namespace {

uint64_t serial_of(backgroundtask *request) {
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(request));
}

BackgroundRequest *find(std::list<BackgroundRequest *> &list, uint64_t serial) {
    auto it = std::find_if(list.begin(), list.end(),
                           [&](BackgroundRequest *r) { return r->serial == serial; });
    return it == list.end() ? nullptr : *it;
}

bool on_this_thread(const BackgroundRequest *r) {
    return r->state == bg_running || r->state == bg_done
               ? pthread_equal(r->runner, pthread_self()) != 0
               : false;
}

// Under the lock: waits until the request has left the running list,
// unless it runs on this thread. The service's own lock is given up
// while it waits.
void wait_running(BackgroundService &s, std::unique_lock<std::mutex> &hold, uint64_t serial) {
    BackgroundRequest *r = find(s.running, serial);
    if (!r || on_this_thread(r))
        return;
    s.finished.wait(hold, [&] { return !find(s.running, serial); });
}

bool concerns(const BackgroundRequest *r, void *object) {
    if (r->object == object)
        return true;
    return r->call && (r->call->target == object || r->call->completiontarget == object);
}

std::vector<backgroundtask *> requests_of(BackgroundService &s, void *object) {
    std::vector<backgroundtask *> out;
    const std::lock_guard<std::mutex> hold(s.lock);
    for (BackgroundRequest *r : s.queued)
        if (concerns(r, object))
            out.push_back(background_name(r));
    for (BackgroundRequest *r : s.running)
        if (concerns(r, object) && !on_this_thread(r))
            out.push_back(background_name(r));
    return out;
}

} // namespace

} // namespace qor

extern "C" {

qerr backgroundtask_cancel(backgroundtask *request) {
    qor::BackgroundService &s = qor::background_service();
    const uint64_t serial = qor::serial_of(request);
    std::unique_lock<std::mutex> hold(s.lock);
    if (!s.started)
        return 0;
    if (qor::BackgroundRequest *r = qor::find(s.queued, serial)) {
        s.queued.remove(r);
        hold.unlock();
        qor::background_discard(r);
        return 0;
    }
    qor::wait_running(s, hold, serial);
    return 1;
}

qerr backgroundtask_join(backgroundtask *request) {
    qor::BackgroundService &s = qor::background_service();
    const uint64_t serial = qor::serial_of(request);
    std::unique_lock<std::mutex> hold(s.lock);
    if (!s.started)
        return 0;
    if (!qor::find(s.queued, serial) && !qor::find(s.running, serial))
        return -1;
    // A queued request moves to the running list before it leaves the
    // queue's; wait for it to be taken, then for it to finish.
    s.finished.wait(hold, [&] {
        if (qor::find(s.queued, serial))
            return s.quit;
        qor::BackgroundRequest *r = qor::find(s.running, serial);
        return !r || qor::on_this_thread(r);
    });
    return 0;
}

qerr backgroundtask_purge_object(void *object) {
    if (!object)
        return 0;
    for (backgroundtask *r : qor::requests_of(qor::background_service(), object))
        backgroundtask_cancel(r);
    return 0;
}

qerr backgroundtask_join_object(void *object) {
    if (!object)
        return 0;
    for (backgroundtask *r : qor::requests_of(qor::background_service(), object))
        backgroundtask_join(r);
    return 0;
}

} // extern "C"
