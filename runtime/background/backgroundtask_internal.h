/*
** runtime/background/backgroundtask_internal.h
** The background service's request record and the state its files share:
** one lock, the queued and running lists in arrival order, four threads.
*/
#pragma once

#include "qor/backgroundtask.h"

#include <pthread.h>

#include <condition_variable>
#include <cstdint>
#include <list>
#include <mutex>

namespace qor {

// The message of a method request and of its completion, with copies of
// their atoms.
struct BackgroundMethodCall {
    void *target;
    symbol *selector;
    qlong argc;
    atom *argv;
    void *completiontarget;
    symbol *completionselector;
    qlong completionargc;
    atom *completionargv;
};

enum BackgroundState : qlong { bg_done = 0, bg_queued = 1, bg_running = 2 };

struct BackgroundRequest {
    void *extra;
    qlong state;
    void *object;
    void *argument;
    backgroundtask_fn task;
    backgroundtask_fn completion;
    // What callers hold: a serial never given twice, so a finished
    // request's name cannot reach the next one made at its address.
    uint64_t serial;
    BackgroundMethodCall *call; // null for a function request
    pthread_t runner;           // set while running
};

struct BackgroundService {
    std::mutex lock;
    std::condition_variable work;     // a request was queued, or quit
    std::condition_variable finished; // a running request finished
    std::list<BackgroundRequest *> queued;
    std::list<BackgroundRequest *> running;
    bool started = false;
    bool quit = false;
    uint64_t next_serial = 1;
};

BackgroundService &background_service();

inline backgroundtask *background_name(const BackgroundRequest *r) {
    return reinterpret_cast<backgroundtask *>(static_cast<uintptr_t>(r->serial));
}

/* Queues a request (starting the service on first use): 0 or -1. */
qerr background_queue(void *object, void *argument, backgroundtask_fn task,
                      backgroundtask_fn completion, backgroundtask **request, void *extra,
                      BackgroundMethodCall *call);
/* Frees a request that never ran, with its method call. */
void background_discard(BackgroundRequest *r);
void background_method_free(BackgroundMethodCall *call);

} // namespace qor
