/*
** parameters/hub/param_hub_automation.cpp
** Host automation and modulation coming into the hub by index: the value
** clipped, ramped from where the record stands and scheduled in the
** active touched array, and the host's tick that switches the arrays and
** advances every record still moving. A host may call all of this from a
** thread of its own, beside the main thread's gathers and value changes.
*/
#include "parameters/hub/param_hub_automation.h"
#include "parameters/hub/param_hub_internal.h"
#include "parameters/hub/param_hub_saving.h"
#include "parameters/hub/param_touched_array.h"
#include "parameters/record/param_object.h"
#include "parameters/record/param_symbols.h"

#include "core/classes/class_record.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/class.h"
#include "qor/hashtab.h"
#include "qor/message.h"
#include "qor/systhread.h"

namespace qor::hub {

namespace {

enum class Scheduled { yes, waiting, no_slot };

// The slot is the record's gather position; both are read and written
// under the mutex, so a host thread never sees a position of one gather
// with the arrays of another.
Scheduled schedule(param_hub *x, param_object *r, qlong notify) {
    systhread_mutex_lock(x->mutex);
    Scheduled result = Scheduled::no_slot;
    if (param_touched_array *a = x->touched_active) {
        const qlong slot = r->gather_position;
        if (touched_put(a, slot, r, notify != 0))
            result = Scheduled::yes;
        else if (slot >= 0 && slot < a->capacity && a->slots[slot].record == r)
            result = Scheduled::waiting;
    }
    systhread_mutex_unlock(x->mutex);
    return result;
}

param_object *valid_at(param_hub *x, qlong index) {
    param_object *r = at_index(x, index);
    return r && qor::object_isvalid(r) && param_object_is(&r->ob) ? r : nullptr;
}

// The rate is per millisecond; a ramp of 0 moves the whole difference at
// the next step.
void start_ramp(param_object *r, ParamRamp &ramp, const double &from, double to, double time,
                double ms) {
    critical_enter(r->region);
    const double d = to - from;
    ramp.rate = d == 0 ? 0 : ms != 0 ? d / ms : d;
    ramp.time = time;
    ramp.remaining = ms;
    critical_exit(r->region);
}

// A record without a slot (it joined the list after the last gather)
// cannot wait for a tick: what is left of its ramp lands now.
void land(param_object *r, ParamRamp &ramp, const double &value, double to, double time,
          qlong state) {
    critical_enter(r->region);
    const bool moving = ramp.rate != 0;
    if (moving) {
        ramp.rate = to - value;
        ramp.time = time;
        ramp.remaining = 0;
    }
    critical_exit(r->region);
    if (!moving)
        return;
    if (state >= 0)
        param_begin_setting_state(r, state, param_get_notify_state(r));
    param_object_tick(r, 0, time);
    if (state >= 0)
        param_end_setting_state(r);
}

// False when no restore collects the value: it goes on as any value.
bool keep_for_restore(param_hub *x, param_object *r, double v) {
    atom a;
    atom_setfloat(&a, v);
    return restore_store(x, r->longname, 1, &a);
}

// Automation (state is 1 or 0) or modulation (state -1: no setting
// context) of one record.
void set_value(param_hub *x, qlong index, qlong state, double value, double time, double ms,
               double extra) {
    param_object *r = valid_at(x, index);
    if (!r)
        return;
    const bool modulation = state < 0;
    const double v = modulation ? value : param_object_clip_and_step(r, value);
    if (modulation ? collecting(x) : keep_for_restore(x, r, v))
        return;
    const double now = param_object_now(r);
    ParamRamp &ramp = modulation ? r->modulation_ramp : r->automation_ramp;
    const double &current = modulation ? r->modulation_value : r->automation_value;
    start_ramp(r, ramp, current, v, time, ms);
    if (ms == 0 && time >= now) {
        if (!modulation)
            param_begin_setting_state(r, state, param_get_notify_state(r));
        param_object_tick(r, 0, time);
        if (!modulation)
            param_end_setting_state(r);
    }
    param_automation_event event{time, index, float(v), ms, extra};
    object_method(r, modulation ? param_syms().param_modulate : param_syms().param_automate,
                  &event);
    if (schedule(x, r, param_get_notify_state(r)) == Scheduled::no_slot)
        land(r, ramp, current, v, time, state);
}

bool still_moving(param_object *r) {
    critical_enter(r->region);
    const bool moving = r->automation_ramp.rate != 0 || r->modulation_ramp.rate != 0;
    critical_exit(r->region);
    return moving;
}

// The hub whose touched array this thread walks: a tick reached from
// inside the walk (a record's owner asking its host) would switch the
// arrays under it, and waits for the next one instead.
thread_local param_hub *t_walking = nullptr;

// The walk holds only the walk lock: the records it runs may schedule
// themselves or others, from this thread or another, into the array that
// is active now. Nothing else writes the walked array while the lock is
// held, so its slots are read without the mutex.
void tick(param_hub *x) {
    param_hub_data *d = x->cur;
    if (!d || d->count <= 0 || t_walking == x)
        return;
    systhread_mutex_lock(x->walk_mutex);
    systhread_mutex_lock(x->mutex);
    param_touched_array *old = x->touched_active;
    const bool any = old && old->count > 0;
    if (any)
        x->touched_active = old == x->touched[0] ? x->touched[1] : x->touched[0];
    systhread_mutex_unlock(x->mutex);
    if (!any) {
        systhread_mutex_unlock(x->walk_mutex);
        return;
    }
    t_walking = x;
    bool timed = false;
    double now = 0;
    for (qlong i = 0; i < old->capacity; i++) {
        const param_touched_slot slot = old->slots[i];
        param_object *r = slot.record;
        if (!r || !qor::object_isvalid(r))
            continue;
        if (!timed) {
            now = param_object_now(r);
            timed = true;
        }
        param_begin_setting_state(r, 1, slot.notify);
        param_object_tick(r, 0, now);
        if (still_moving(r))
            schedule(x, r, slot.notify);
        param_end_setting_state(r);
    }
    t_walking = nullptr;
    systhread_mutex_lock(x->mutex);
    touched_clear(old);
    systhread_mutex_unlock(x->mutex);
    systhread_mutex_unlock(x->walk_mutex);
}

void *hub_setautomationvalue(param_hub *x, qlong index, double value, double time, double ramp,
                             double extra) {
    set_value(x, index, 1, value, time, ramp, extra);
    return nullptr;
}
void *hub_setmodulationvalue(param_hub *x, qlong index, double value, double time, double ramp,
                             double extra) {
    set_value(x, index, -1, value, time, ramp, extra);
    return nullptr;
}
void *hub_tick(param_hub *x) {
    tick(x);
    return nullptr;
}

} // namespace

void automation_new(param_hub *x) {
    systhread_mutex_new(&x->walk_mutex, SYSTHREAD_MUTEX_RECURSIVE);
}

void automation_free(param_hub *x) {
    systhread_mutex_lock(x->walk_mutex);
    systhread_mutex_lock(x->mutex);
    param_touched_array *old[2] = {x->touched[0], x->touched[1]};
    x->touched[0] = x->touched[1] = x->touched_active = nullptr;
    systhread_mutex_unlock(x->mutex);
    systhread_mutex_unlock(x->walk_mutex);
    for (param_touched_array *o : old)
        param_touched_array_free(o);
    systhread_mutex_free(x->walk_mutex);
}

void replace_touched(param_hub *x, const std::vector<object *> &items) {
    const qlong n = qlong(items.size());
    param_touched_array *made[2] = {param_touched_array_new(n), param_touched_array_new(n)};
    if (!made[0] || !made[1]) {
        param_touched_array_free(made[0]);
        param_touched_array_free(made[1]);
        made[0] = made[1] = nullptr;
    }
    systhread_mutex_lock(x->walk_mutex);
    systhread_mutex_lock(x->mutex);
    param_touched_array *old[2] = {x->touched[0], x->touched[1]};
    x->touched[0] = made[0];
    x->touched[1] = made[1];
    x->touched_active = made[0];
    for (qlong i = 0; i < n; i++)
        as_record(items[size_t(i)])->gather_position = i;
    systhread_mutex_unlock(x->mutex);
    systhread_mutex_unlock(x->walk_mutex);
    for (param_touched_array *o : old)
        param_touched_array_free(o);
}

void take_position(param_hub *x, param_object *r, object *replaced) {
    systhread_mutex_lock(x->walk_mutex);
    systhread_mutex_lock(x->mutex);
    if (!replaced) {
        r->gather_position = -1;
    } else if (replaced != &r->ob) {
        r->gather_position = as_record(replaced)->gather_position;
        as_record(replaced)->gather_position = -1;
        for (param_touched_array *a : x->touched)
            touched_forget(a, replaced);
    }
    systhread_mutex_unlock(x->mutex);
    systhread_mutex_unlock(x->walk_mutex);
}

// The array that is not active holds records only while a tick walks
// it: only then does a record going wait for the walk. An object's end
// runs inside the registry's lock, which a value the walk pushes into an
// object takes too, so the wait is not made when nothing needs it.
void forget_touched(param_hub *x, object *gone) {
    systhread_mutex_lock(x->mutex);
    touched_forget(x->touched_active, gone);
    param_touched_array *walked = x->touched_active == x->touched[0] ? x->touched[1] : x->touched[0];
    bool held = false;
    for (qlong i = 0; walked && walked->count > 0 && i < walked->capacity && !held; i++)
        held = walked->slots[i].record == static_cast<void *>(gone);
    systhread_mutex_unlock(x->mutex);
    if (!held)
        return;
    systhread_mutex_lock(x->walk_mutex);
    systhread_mutex_lock(x->mutex);
    for (param_touched_array *a : x->touched)
        touched_forget(a, gone);
    systhread_mutex_unlock(x->mutex);
    systhread_mutex_unlock(x->walk_mutex);
}

// Read on a host's thread as well as the main thread, which changes both.
bool restoring(param_hub *x) {
    return std::atomic_ref<hashtab *>(x->restore).load(std::memory_order_acquire) ||
           std::atomic_ref<hashtab *>(x->applying).load(std::memory_order_acquire);
}

void add_automation_methods(qorclass *c) {
    using qor::as_method;
    class_addmethod(c, as_method(hub_setautomationvalue), "setautomationvalue", ATOM_CANT, 0);
    class_addmethod(c, as_method(hub_setmodulationvalue), "setmodulationvalue", ATOM_CANT, 0);
    class_addmethod(c, as_method(hub_tick), "tick", ATOM_CANT, 0);
}

} // namespace qor::hub

using namespace qor::hub;

extern "C" {

void param_hub_set_automation_value_imp(object *hub, qlong index, qlong flag, double value,
                                        double time, double ramp, double extra) {
    if (param_hub *x = checked(hub))
        set_value(x, index, flag ? 1 : 0, value, time, ramp, extra);
}

void param_hub_set_automation_value(object *hub, qlong index, double value, double time,
                                    double ramp, double extra) {
    param_hub_set_automation_value_imp(hub, index, 1, value, time, ramp, extra);
}

void param_hub_set_modulation_value(object *hub, qlong index, double value, double time,
                                    double ramp, double extra) {
    if (param_hub *x = checked(hub))
        set_value(x, index, -1, value, time, ramp, extra);
}

void param_hub_tick(object *hub) {
    if (param_hub *x = checked(hub))
        tick(x);
}

void param_hub_schedule_param_change(object *hub, param_object *record) {
    param_hub *x = checked(hub);
    if (x && record)
        schedule(x, record, param_get_notify_state(record));
}

} // extern "C"
