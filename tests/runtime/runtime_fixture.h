// The runtime tests' world: a timer clock the test moves by hand, counters
// for the pass requests and timer wake-ups the layer makes, owner objects
// to free, and a clean global clock list and main queue around each test.
#pragma once

#include "runtime/clocks/clock_record.h"
#include "runtime/scheduler/scheduler_seams.h"
#include "runtime/scheduler/scheduler_record.h"
#include "support/boot.h"
#include "qor/class.h"
#include "qor/object.h"
#include "qor/qelem.h"
#include "qor/scheduler.h"
#include "qor/symbol.h"

#include <gtest/gtest.h>

#include <atomic>

namespace qor::test {

struct RuntimeWorld {
    // Only ever moves forward, across tests too: a scheduler's reported
    // time never goes back, so neither may the clock behind it.
    static inline std::atomic<double> now{0.0};
    static inline std::atomic<int> queue_requests{0};
    static inline std::atomic<int> redraw_requests{0};
    static inline std::atomic<int> timer_signals{0};
};

// Runs main-queue and redraw passes until both queues are empty.
inline void drain_queues() {
    qlong old = 0;
    sched_setqueuethrottle(1000000, &old);
    for (int i = 0; i < 100; ++i) {
        sched_dequeue();
        sysqelem_dequeue();
    }
    sched_setqueuethrottle(old, nullptr);
}

inline void clear_global_clocks() {
    scheduler *g = scheduler_getglobal();
    systhread_mutex_lock(g->clockMutex);
    qor::clocklist_clear(&g->clocks);
    systhread_mutex_unlock(g->clockMutex);
}

inline qlong global_clock_count() {
    scheduler *g = scheduler_getglobal();
    systhread_mutex_lock(g->clockMutex);
    const qlong n = qor::clocklist_count(&g->clocks);
    systhread_mutex_unlock(g->clockMutex);
    return n;
}

class RuntimeTest : public ::testing::Test {
public:
    // A full-header object to own clocks and queued work, freed with
    // freeobject; `calls` counts what ran for it.
    struct Owner {
        object ob;
        int calls;
    };

protected:
    void SetUp() override {
        boot();
        saved_ = runtime_seams();
        RuntimeSeams &s = runtime_seams();
        s.timer_now = [] { return RuntimeWorld::now.load(); };
        s.request_queue_pass = [] { ++RuntimeWorld::queue_requests; };
        s.request_redraw_pass = [] { ++RuntimeWorld::redraw_requests; };
        s.timer_signal = [] { ++RuntimeWorld::timer_signals; };
        clear_global_clocks();
        drain_queues();
        advance(10000.0);
        sched_poll(1); // the global time catches up with the clock
        t0 = RuntimeWorld::now.load();
        RuntimeWorld::queue_requests = 0;
        RuntimeWorld::redraw_requests = 0;
        RuntimeWorld::timer_signals = 0;
    }

    void TearDown() override {
        clear_global_clocks();
        drain_queues();
        runtime_seams() = saved_;
    }

    static void advance(double ms) { RuntimeWorld::now = RuntimeWorld::now.load() + ms; }
    static void poll_at(double t) {
        if (t > RuntimeWorld::now.load())
            RuntimeWorld::now = t;
        sched_poll(1);
    }
    static double logical_now() { return clock_returntime(); }

    static Owner *new_owner() {
        static qorclass *c = [] {
            qorclass *k = class_new("rt_test_owner", nullptr, nullptr, sizeof(Owner), nullptr, 0);
            class_register(gensym("nobox"), k);
            return k;
        }();
        return static_cast<Owner *>(object_alloc(c));
    }
    static void count_call(void *owner) { ++static_cast<Owner *>(owner)->calls; }

    double t0 = 0; // the timer clock (and logical time) when the test began

private:
    RuntimeSeams saved_{};
};

} // namespace qor::test
