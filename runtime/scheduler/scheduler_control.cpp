/*
** runtime/scheduler/scheduler_control.cpp
** The user stop and its resume, suspend and resume, the stop key's
** cancel guard for modal dialogs, and the hook that postpones main-queue
** passes.
*/
#include "runtime/scheduler/scheduler_seams.h"
#include "runtime/scheduler/scheduler_record.h"
#include "qor/atom.h"
#include "qor/defer.h"
#include "qor/inout.h"
#include "qor/obex.h"
#include "qor/post.h"

extern "C" {
int32_t g_qor_ouchstop = 0;
uint8_t g_sched_suspended = 0;
int16_t g_qor_disable_schedstop = 0;
qlong g_qor_inadvise = 0;
}

namespace qor {

// The outlet that hears 0 on suspend and 1 on resume; published by
// address under "##suspend##" for whoever owns it.
outlet *g_suspend_outlet = nullptr;

} // namespace qor

namespace {

std::atomic<void *> queue_disabled_hook{nullptr};

void tell_suspend_listeners(void *, symbol *, short argc, atom *argv) {
    const qlong resumed = argc > 0 ? atom_getlong(argv) : 0;
    if (qor::g_suspend_outlet)
        outlet_int(qor::g_suspend_outlet, resumed);
    qor::notify_transport(resumed ? "schedresumed" : "schedsuspended");
}

void change_suspension(bool suspend) {
    g_sched_suspended = suspend ? 1 : 0;
    if (g_qor_debug)
        post(suspend ? "sched_suspend" : "sched_resume");
    atom state;
    atom_setlong(&state, suspend ? 0 : 1);
    defer_low(nullptr, tell_suspend_listeners, nullptr, 1, &state);
}

void honour_stop_key(void *, symbol *, short, atom *) { qor::g_sched_ignorestopkey.store(false); }

} // namespace

extern "C" {

void sched_stop(void) {
    // Two threads seeing the stop key at once show one alert.
    if (std::atomic_ref<int32_t>(g_qor_ouchstop).fetch_add(1) + 1 != 1)
        return;
    if (scheduler *g = scheduler_getglobal()) {
        systhread_mutex_lock(g->clockMutex);
        qor::clocklist_clear(&g->clocks);
        systhread_mutex_unlock(g->clockMutex);
    }
    ouchstring("Choose Resume to restart the scheduler.");
    qor::notify_transport("schedsuspended");
}

void sched_restart(void) {
    std::atomic_ref<int32_t>(g_qor_ouchstop).store(0);
    qor::notify_transport("schedresumed");
}

void sched_suspend(void) { change_suspension(true); }

void sched_resume(void) { change_suspension(false); }

qlong sched_ignorecancel(qlong on) {
    const qlong previous = g_qor_inadvise;
    g_qor_inadvise = on;
    if (on)
        qor::g_sched_ignorestopkey.store(true);
    else
        schedule_delay(nullptr, honour_stop_key, 1000, nullptr, 0, nullptr);
    return previous;
}

void *sched_disablequeue(void *hook) { return queue_disabled_hook.exchange(hook); }

} // extern "C"

namespace qor {

bool sched_queue_disabled() { return queue_disabled_hook.load(std::memory_order_acquire); }

} // namespace qor
