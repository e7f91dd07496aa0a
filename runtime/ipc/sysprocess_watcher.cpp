/*
** runtime/ipc/sysprocess_watcher.cpp
** The process watcher: a thread of its own that looks every 100 ms
** whether a process still runs and calls back once when it has ended.
** Freeing wakes the thread at once instead of waiting out its pause.
*/
#include "core/classes/class_record.h"
#include "core/utilities/c_edge.h"
#include "qor/attr.h"
#include "qor/class.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysprocess.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

namespace {

struct Watch {
    std::mutex lock;
    std::condition_variable wake;
    bool stop = false;
    std::thread thread;
};

struct sysprocesswatcher {
    object ob;
    qlong pid;
    sysprocess_callback callback;
    void *data;
    Watch *watch;
};

void watcher_run(sysprocesswatcher *x) {
    Watch &w = *x->watch;
    std::unique_lock<std::mutex> hold(w.lock);
    for (;;) {
        if (w.wake.wait_for(hold, std::chrono::milliseconds(100), [&w] { return w.stop; }))
            return;
        if (!sysprocess_isrunning(x->pid))
            break;
    }
    hold.unlock();
    x->callback(x->data);
}

void watcher_free(sysprocesswatcher *x) {
    if (!x->watch)
        return;
    {
        std::lock_guard<std::mutex> hold(x->watch->lock);
        x->watch->stop = true;
    }
    x->watch->wake.notify_all();
    // A callback that frees its own watcher must not wait for itself.
    if (x->watch->thread.get_id() == std::this_thread::get_id())
        x->watch->thread.detach();
    else if (x->watch->thread.joinable())
        x->watch->thread.join();
    delete x->watch;
    x->watch = nullptr;
}

qorclass *watcher_class() {
    static qorclass *c = [] {
        qorclass *k = class_new("sysprocesswatcher", nullptr, qor::as_method(watcher_free),
                                sizeof(sysprocesswatcher), nullptr, 0);
        if (object *a = attr_offset_new(gensym("pid"), gensym("long"), 0, nullptr, nullptr,
                                        qlong(offsetof(sysprocesswatcher, pid))))
            class_addattr(k, a);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

} // namespace

object *sysprocesswatcher_new(qlong pid, sysprocess_callback callback, void *data) {
    if (!callback)
        return nullptr;
    qorclass *c = qor::edge(static_cast<qorclass *>(nullptr), [] { return watcher_class(); });
    auto *x = c ? static_cast<sysprocesswatcher *>(object_alloc(c)) : nullptr;
    if (!x)
        return nullptr;
    x->pid = pid;
    x->callback = callback;
    x->data = data;
    bool started = qor::edge([x] {
        x->watch = new Watch;
        x->watch->thread = std::thread(watcher_run, x);
    });
    if (!started) {
        object_free(x);
        return nullptr;
    }
    return &x->ob;
}
