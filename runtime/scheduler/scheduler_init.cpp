/*
** runtime/scheduler/scheduler_init.cpp
** The scheduler layer's start and close, the names it publishes for
** outside modules (the audio engine's takeover record among them), and the
** audio engine taking the scheduler over and giving it back.
*/
#include "runtime/scheduler/scheduler_seams.h"
#include "runtime/scheduler/scheduler_record.h"
#include "qor/attr.h"
#include "qor/inout.h"
#include "qor/qelem.h"
#include "qor/symbol.h"

extern "C" {
// Publishes the scheduler's entry points by name and moves timekeeping between the internal timer
// and the audio engine. During a takeover the shared record carries the time, and the timer is
// stopped while overdrive is on; each handover copies the current time across so the clock
// continues where it was. The timer, MIDI and action hooks are looked up at each call and skipped
// when not installed.
uint8_t g_sched_takeover = 0;
}

namespace qor {

extern outlet *g_suspend_outlet;

/* Read and called by the audio engine, outside this program: the layout
   is an interface (8-byte fields in this order). */
struct TakeoverRecord {
    void (*action)();
    void (*takeover)(void *);
    double time; /* ms */
    double rate1;
    double period1;
    double rate2;
    double period2;
    double *spare_time;
    int64_t spare_word;
    uint8_t *overdrive;
};
// This checks the total size only; swapping two fields would pass and still break the reader.
static_assert(sizeof(TakeoverRecord) == 80, "the audio engine reads 10 words");

} // namespace qor

namespace {

double spare_time = 0.0;

void takeover_action() {
    if (qor::runtime_seams().takeover_action)
        qor::runtime_seams().takeover_action();
}

// The values are positional and must follow the field order. Each period is the reciprocal of its
// rate, 1 / 44.1, so the two change together.
qor::TakeoverRecord g_sched_over = {
    takeover_action,      sched_set_takeover, 0.0, 44.1,           0.022675736961451247, 44.1,
    0.022675736961451247, &spare_time,        0,   &g_qor_preempt,
};

void timer_start() {
    if (qor::runtime_seams().timer_start)
        qor::runtime_seams().timer_start();
}

void timer_stop() {
    if (qor::runtime_seams().timer_stop)
        qor::runtime_seams().timer_stop();
}

void timer_settime(double ms) {
    if (qor::runtime_seams().timer_settime)
        qor::runtime_seams().timer_settime(ms);
}

template <typename T> void publish(const char *name, T *thing) {
    // Only the address is stored, so the thing must live as long as the symbol is used.
    gensym(name)->thing = reinterpret_cast<object *>(thing);
}

} // namespace

namespace qor {

double takeover_time() { return g_sched_over.time; }

void set_takeover_time(double ms) { g_sched_over.time = ms; }

} // namespace qor

extern "C" {

void sched_init(void) {
    g_sched_over.time = 0.0;
    publish("__takeover", &g_sched_over);
    publish("##suspend##", &qor::g_suspend_outlet);
    // A plain 1 in a pointer's place, never to be dereferenced.
    gensym("##_initialenable_##")->thing = reinterpret_cast<object *>(intptr_t{1});
    publish("sched_start", sched_start);
    publish("sched_midipacket_scheduler", sched_midipacket_scheduler);
    publish("sched_disablequeue", sched_disablequeue);
    sysqelem_initclass();
}

void sched_start(void) { timer_start(); }

void sched_midiinit(void) {
    if (qor::runtime_seams().midi_init)
        qor::runtime_seams().midi_init();
}

void sched_close(void) {
    // Raised first: if switching the audio off makes the engine end its takeover,
    // sched_set_takeover must not start the timer again.
    qor::g_sched_closing.store(true);
    if (object *dsp = gensym("dsp")->thing)
        object_attr_setlong(dsp, gensym("attr_dspstate"), 0);
    timer_stop();
    if (qor::runtime_seams().midi_stop)
        qor::runtime_seams().midi_stop();
}

void sched_set_takeover(void *p) {
    // p serves only as on or off, and repeating the current state does nothing.
    if (p && !g_sched_takeover) {
        if (g_qor_preempt)
            timer_stop();
        g_sched_over.time = qor::timer_now();
        g_sched_takeover = 1;
    } else if (!p && g_sched_takeover) {
        if (g_qor_preempt) {
            // If the takeover began at 5000 ms and the record has reached 8000, the timer resumes
            // from 8000.
            timer_settime(g_sched_over.time);
            if (!qor::g_sched_closing.load())
                timer_start();
        }
        g_sched_takeover = 0;
    }
}

void sched_preempt(qlong wasoverdrive, qlong isoverdrive) {
    // The negations compare truth, not value, so 1 and 2 count as no change.
    if (!g_sched_takeover || !wasoverdrive == !isoverdrive)
        return;
    if (!isoverdrive) {
        timer_settime(g_sched_over.time);
        timer_start();
    } else {
        timer_stop();
        g_sched_over.time = qor::timer_now();
    }
}

} // extern "C"
