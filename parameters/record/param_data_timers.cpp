/*
** parameters/record/param_data_timers.cpp
** The data timers: a clock on a scheduler or a main-thread queue element
** that calls back with the record it serves and two bytes of data, the
** state in which a held value change is to be applied.
*/
#include "parameters/record/param_object.h"
#include "parameters/record/param_symbols.h"

#include "core/classes/class_record.h"

#include "qor/class.h"
#include "qor/clock.h"
#include "qor/object.h"
#include "qor/qelem.h"
#include "qor/scheduler.h"

#include <cstring>

namespace {

struct DataTimer {
    object ob;
    param_object *record;
    param_datafn fn;
    unsigned char data[2];
    qorclock *clock;
    qelem *queue;
};

qorclass *g_clock_class = nullptr;
qorclass *g_qelem_class = nullptr;

// The bytes are written under the record's region, by whichever thread
// held the change back.
void fire(DataTimer *x) {
    if (!x->fn || !x->record)
        return;
    unsigned char data[2];
    critical_enter(x->record->region);
    std::memcpy(data, x->data, 2);
    critical_exit(x->record->region);
    x->fn(x->record, data);
}

void timer_free(DataTimer *x) {
    if (x->clock)
        clock_free(x->clock);
    if (x->queue)
        qelem_free(x->queue);
}

DataTimer *make(qorclass *c, param_object *record, param_datafn fn) {
    if (!c)
        return nullptr;
    auto *x = static_cast<DataTimer *>(object_alloc(c));
    if (x) {
        x->record = record;
        x->fn = fn;
    }
    return x;
}

qorclass *timer_class(const char *name) {
    qorclass *c = class_new(name, nullptr, qor::as_method(timer_free), sizeof(DataTimer),
                            nullptr, 0);
    if (c)
        class_register(param_syms().nobox, c);
    return c;
}

} // namespace

extern "C" {

void param_datatimers_initclass(void) {
    if (!g_clock_class)
        g_clock_class = timer_class("dataclock");
    if (!g_qelem_class)
        g_qelem_class = timer_class("dataqelem");
}

object *dataclock_new(param_object *record, param_datafn fn, void *on) {
    DataTimer *x = make(g_clock_class, record, fn);
    if (!x)
        return nullptr;
    auto tick = reinterpret_cast<clockfn>(fire);
    x->clock = on ? clock_new_withscheduler(x, tick, static_cast<scheduler *>(on))
                  : clock_new(x, tick);
    return &x->ob;
}

void dataclock_delay(object *clock, double ms, const unsigned char *data) {
    auto *x = reinterpret_cast<DataTimer *>(clock);
    if (!x || !x->clock)
        return;
    std::memcpy(x->data, data, 2);
    clock_fdelay(x->clock, ms);
}

void dataclock_unset(object *clock) {
    auto *x = reinterpret_cast<DataTimer *>(clock);
    if (x && x->clock)
        clock_unset(x->clock);
}

object *dataqelem_new(param_object *record, param_datafn fn) {
    DataTimer *x = make(g_qelem_class, record, fn);
    if (!x)
        return nullptr;
    x->queue = qelem_new(x, reinterpret_cast<qelemfn>(fire));
    return &x->ob;
}

void dataqelem_set(object *queue, const unsigned char *data) {
    auto *x = reinterpret_cast<DataTimer *>(queue);
    if (!x || !x->queue)
        return;
    std::memcpy(x->data, data, 2);
    qelem_set(x->queue);
}

} // extern "C"
