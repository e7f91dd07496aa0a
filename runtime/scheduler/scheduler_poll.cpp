/*
** runtime/scheduler/scheduler_poll.cpp
** Polls of the global scheduler: due clocks and MIDI packets, at most the
** poll throttle per poll, with logical time following each clock unless
** it is more than the slop late. The throttles, the slop and the in-poll
** test.
*/
#include "runtime/scheduler/scheduler_midi.h"
#include "runtime/scheduler/scheduler_seams.h"
#include "runtime/scheduler/scheduler_record.h"
#include "qor/post.h"
#include "qor/sysmem.h"

#include <atomic>

extern "C" {
uint8_t g_qor_preempt = 0;
}

namespace qor {

std::atomic<qlong> g_sched_throttle{40};
std::atomic<qlong> g_sched_qthrottle{100};
std::atomic<double> g_sched_slop{25.0};
std::atomic<int> g_sched_inpoll{0};
std::atomic<bool> g_sched_inqueue{false};
std::atomic<bool> g_sched_closing{false};
std::atomic<bool> g_sched_ignorestopkey{false};

// Popping the clock and setting the time happen under one hold of the list's lock. The caller
// executes the clock after the lock is released.
qorclock *sched_take_due(scheduler *global, double now, bool audio) {
    ClockList *list = &global->clocks;
    clocklist_lock(list);
    qorclock *c = clocklist_first(list);
    if (c && clocklist_firstdue(list) <= now) {
        clocklist_popfront(list);
        c->clockSet.store(nullptr, std::memory_order_release);
        // A late clock does not drag logical time back.
        const double slop = g_sched_slop.load(std::memory_order_relaxed);
        // With a slop of 25 and a clock due at 100, a poll at 110 sets the clock's own time, while
        // one at 130 is 30 late and sets 130.
        sched_settime_here(global, now - c->due < slop ? c->time : now, audio);
    } else {
        c = nullptr;
    }
    clocklist_unlock(list);
    return c;
}

} // namespace qor

namespace {

bool global_list_empty(scheduler *g) {
    systhread_mutex_lock(g->clockMutex);
    const bool empty = !qor::clocklist_first(&g->clocks);
    systhread_mutex_unlock(g->clockMutex);
    return empty;
}

// Takes and delivers the next MIDI packet; false when none waits.
bool deliver_midi(scheduler *g, double now, bool audio) {
    qor::MidiPacket packet{};
    if (!qor::midi_receive(&packet))
        return false;
    // A packet keeps its own time unless it asks for the scheduler's or is over a second old: at
    // now 5000, a stamp of 4200 stays and one of 3900 becomes 5000.
    double time = packet.time;
    if ((packet.flags & qor::kMidiPacketNowFlag) || time < now - 1000.0)
        time = now;
    sched_midipacket_scheduler_impl(packet.port, packet.bytes, packet.length, nullptr, 1, time,
                                    nullptr);
    // packet.bytes may point into this block, so it is freed only once the delivery has returned.
    if (packet.heapBytes)
        sysmem_freeptr(packet.heapBytes);
    qor::midi_delivered(&packet);
    // The delivery left the packet's time in the global scheduler; this puts the poll's time back.
    qor::sched_settime_here(g, now, audio);
    return true;
}

} // namespace

extern "C" {

void sched_poll(qlong frommain) {
    double now = qor::timer_now();
    sched_takepoll(frommain, &now);
}

void sched_takepoll(qlong frommain, double *nowp) {
    scheduler *g = scheduler_getglobal();
    if (!g || !nowp)
        return;
    const double now = *nowp;
    // With the stop flag set, the pending clocks are dropped and nothing runs, not even MIDI.
    if (std::atomic_ref<int32_t>(g_qor_ouchstop).load()) {
        systhread_mutex_lock(g->clockMutex);
        qor::clocklist_clear(&g->clocks);
        systhread_mutex_unlock(g->clockMutex);
        return;
    }
    if (!frommain)
        systhread_timerstacksetup();
    // Nonzero means the region was not entered: the poll gives up without waiting, and whatever is
    // due stays for a later one.
    if (critical_tryenter(g->timerCritical) != 0)
        return;
    const bool audio = systhread_isaudiothread() != 0;
    qor::sched_settime_here(g, now, audio);
    // Outside a poll, scheduler_gettime_nocache adds the timer time passed since this moment to
    // the logical time: with time 500, a start at 800 and the timer at 810, it computes 510.
    g->runRealTime.store(qor::timer_now(), std::memory_order_relaxed);
    qor::g_sched_inpoll.fetch_add(1);
    const bool midi = qor::midi_in_use();
    const qlong throttle = qor::g_sched_throttle.load(std::memory_order_relaxed);
    // One round takes at most one packet and one clock, so a flood of either cannot hold up the
    // other. A throttle of 40 thus allows 40 of each, and a clock that keeps setting itself due by
    // `now` cannot trap the poll.
    for (qlong i = 0; i < throttle; ++i) {
        qor::sched_settime_here(g, now, audio);
        const bool delivered = midi && deliver_midi(g, now, audio);
        qorclock *c = qor::sched_take_due(g, now, audio);
        if (c)
            clock_execute(c);
        if (!delivered && !c)
            break;
    }
    // The last clock may have left an earlier time behind. Time returns to `now` before the poll
    // count drops, because readers extrapolate from it afterwards.
    qor::sched_settime_here(g, now, audio);
    qor::g_sched_inpoll.fetch_sub(1);
    // The timer thread sleeps until the first due time it last saw; after
    // a throttled poll it must look again.
    if (frommain && !global_list_empty(g))
        qor::timer_signal();
    critical_exit(g->timerCritical);
}

qlong sched_setpollthrottle(qlong n, qlong *old) {
    // Passing -1 only reads the value. Anything else is stored as given, and at zero or below the
    // poll's loop runs no round.
    qlong previous = n == -1 ? qor::g_sched_throttle.load() : qor::g_sched_throttle.exchange(n);
    if (old)
        *old = previous;
    return previous;
}

qlong sched_setqueuethrottle(qlong n, qlong *old) {
    qlong previous = n == -1 ? qor::g_sched_qthrottle.load() : qor::g_sched_qthrottle.exchange(n);
    if (old)
        *old = previous;
    return previous;
}

// Returns the pointer it was given, not the previous slop, so a null `old` yields null.
double *sched_setslop(double *old, double ms) {
    double previous = ms == -1.0 ? qor::g_sched_slop.load() : qor::g_sched_slop.exchange(ms);
    if (old)
        *old = previous;
    return old;
}

qlong isr(void) { return systhread_istimerthread() ? 1 : 0; }

qlong sched_isinpoll(void) {
    // Where other threads may run the scheduler, being on the timer thread is the whole answer.
    // Otherwise the poll count decides, and only for the main thread with preemption off.
    if (scheduler_any_threads_possible())
        return isr();
    if (!g_qor_preempt && systhread_ismainthread())
        return qor::g_sched_inpoll.load(std::memory_order_relaxed) > 0 ? 1 : 0;
    return 0;
}

void sched_takedump(void) {
    scheduler *g = scheduler_getglobal();
    if (!g)
        return;
    // Held through the whole walk so that the list cannot change while it is posted.
    systhread_mutex_lock(g->clockMutex);
    post("time %.4f", g->time.load(std::memory_order_relaxed));
    qlong position = 1;
    for (qorclock *c : qor::clocklist_inorder(&g->clocks))
        post("%3ld: t %8.2f %8.2f", static_cast<long>(position++), c->due, c->time);
    systhread_mutex_unlock(g->clockMutex);
}

void sched_printthreads(void) {}

} // extern "C"
