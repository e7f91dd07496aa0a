/*
** parameters/record/param_tick.cpp
** The step that moves a record's value: automation and modulation ramps
** advanced to now, held back by the speed limit or handed to the main
** thread, then combined by the modulation mode and applied.
*/
#include "parameters/record/param_object.h"

#include "core/messaging/dispatch.h"

#include "qor/clock.h"
#include "qor/scheduler.h"
#include "qor/systhread.h"

#include <algorithm>

namespace {

// Moves the value along its ramp; false when the ramp is at rest.
bool advance(ParamRamp &r, double &value, double now) {
    if (r.rate == 0)
        return false;
    const double d = now - r.time;
    const double s = d > 0 ? std::min(d, r.remaining) : 0.0;
    value += d > 0 && s != 0 ? r.rate * s : r.rate;
    r.remaining -= s;
    r.time = now;
    if (r.remaining <= 0)
        r.rate = 0;
    return true;
}

double clip(double v, double lo, double hi) { return v < lo ? lo : v > hi ? hi : v; }

double combined(param_object *x) {
    const double a = x->automation_value, m = x->modulation_value;
    const double lo = x->lmin, hi = x->lmax;
    switch (x->modmode) {
    case PARAM_MOD_UNIPOLAR:
        return a * (m * 0.5 + 0.5) + lo * (0.5 - m * 0.5);
    case PARAM_MOD_BIPOLAR:
        return clip(a + m * (a <= (lo + hi) / 2 ? a - lo : hi - a), lo, hi);
    case PARAM_MOD_ADDITIVE:
        return clip(a + (hi - lo) * 0.5 * m, lo, hi);
    case PARAM_MOD_ABSOLUTE:
        return clip(a + m, lo, hi);
    default:
        return a;
    }
}

// The held change, applied in the state it was made in.
void deferred_step(param_object *x, const unsigned char *data) {
    param_begin_setting_state(x, data[1] ? 1 : 0, data[0]);
    param_object_tick_finish(x, param_object_now(x));
    param_end_setting_state(x);
}

} // namespace

void param_object_speedlim_fired(param_object *x, const unsigned char *data) {
    if (x->defer && x->defer_qelem) {
        critical_enter(x->region);
        dataqelem_set(x->defer_qelem, data);
        critical_exit(x->region);
    } else {
        deferred_step(x, data);
    }
}

extern "C" {

double param_object_now(param_object *x) {
    double now = 0;
    object_getftime(x, &now);
    return now;
}

void param_object_tick(param_object *x, qlong force, double now) {
    if (!x->loaded)
        return;
    ParamRegion region(x);
    // The region is recursive: a tick inside the record's own apply
    // reaches here on the same thread and stops.
    if (x->setting_from_tick.load() != 0)
        return;
    const double elapsed = now - x->last_output;
    if (qor::truncate_float(elapsed) < 0)
        x->last_output = 0;
    if (x->speedlim_clock)
        dataclock_unset(x->speedlim_clock);
    bool moved = advance(x->automation_ramp, x->automation_value, now);
    moved = advance(x->modulation_ramp, x->modulation_value, now) || moved;
    if (moved)
        x->pending = 1;
    if (!moved && !force && !x->pending)
        return;
    if (const ParamSetting setting = param_get_setting(x); setting.notify) {
        const unsigned char data[2] = {1, static_cast<unsigned char>(setting.state == 1)};
        if (elapsed != 0 && elapsed < x->speedlim) {
            if (!x->speedlim_clock)
                x->speedlim_clock =
                    dataclock_new(x, param_object_speedlim_fired, scheduler_fromobject(x));
            if (x->defer && !x->defer_qelem)
                x->defer_qelem = dataqelem_new(x, deferred_step);
            if (x->speedlim_clock) {
                dataclock_delay(x->speedlim_clock, x->speedlim - elapsed, data);
                return;
            }
        }
        if (elapsed != 0 && x->defer && !systhread_ismainthread()) {
            if (!x->defer_qelem)
                x->defer_qelem = dataqelem_new(x, deferred_step);
            if (x->defer_qelem) {
                dataqelem_set(x->defer_qelem, data);
                return;
            }
        }
    }
    param_object_tick_finish(x, now);
}

void param_object_tick_finish(param_object *x, double now) {
    ParamRegion region(x);
    x->last_output = now;
    const double value = combined(x);
    x->setting_from_tick.fetch_add(1);
    param_object_parameter_setliveval(x, value);
    x->setting_from_tick.fetch_sub(1);
    x->pending = 0;
}

} // extern "C"
