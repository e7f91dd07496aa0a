/*
** runtime/timing/time_schedule.cpp
** Scheduling a time object's task: fixed units on its clock (or against
** the set-clock it follows), others on its transport clock, quantized to
** another time object's grid; schedules limited to one run per value
** interval; the clocks' tick; and moving the clock to another set-clock.
*/
#include "runtime/timing/time_record.h"

#include "runtime/timing/setclock_record.h"
#include "runtime/transport/itm_record.h"
#include "qor/message.h"
#include "qor/scheduler.h"
#include "qor/symbol.h"

#include <cmath>

namespace {

// The set-clock is looked up through the symbol at each use and no pointer is kept, so the answer
// follows whatever the symbol holds at that moment.
setclock *followed(timeobject *t) {
    return t->setclockname ? qor::setclock_cast(t->setclockname->thing) : nullptr;
}

qlong quantum_of(timeobject *q) { return q ? static_cast<qlong>(q->ticks) : 0; }

// The delay r (ticks) moved onto the grid of q from the position.
double quantize(itm *tr, double r, timeobject *q) {
    const double grid = q ? q->ticks : 0;
    // A missing grid or one of 0 ticks leaves the delay as it is and keeps the division below from
    // dividing by zero.
    if (grid == 0)
        return r;
    const double c = itm_getticks(tr) + r;
    double n = std::trunc(c / grid);
    const double f = c / grid - n;
    if (f > 0.49 || (grid > r && f > 0))
        n += 1;
    const double adj = grid * n - c;
    return r + adj >= 0 ? r + adj : r - adj;
}

void run_task(timeobject *t) {
    if (t->task)
        t->task(t->reported, t->defer);
}

double owner_now(timeobject *t) {
    double now = 0;
    scheduler_gettime(scheduler_fromobject(t->owner), &now);
    return now;
}

// Chooses the clock by the unit: fixed units run on the plain clock and ignore q, others on the
// transport clock. A permanent location is set as a position rather than a delay and is not
// quantized. With now the delay is 0, yet it can still be moved to the next grid line.
void schedule(timeobject *t, timeobject *q, bool now) {
    itm *tr = qor::time_transport(t);
    if (qor::time_isfixed(t)) {
        setclock_fdelay(followed(t), t->clock, now ? 0 : qor::time_fixedms(t));
    } else if ((t->flags & (TIME_FLAGS_LOCATION | TIME_FLAGS_PERMANENT)) ==
               (TIME_FLAGS_LOCATION | TIME_FLAGS_PERMANENT)) {
        itmclock_set(t->tclock, tr, nullptr, now ? 0 : t->ticks);
    } else {
        const double r = now ? 0 : t->ticks;
        itmclock_delay(t->tclock, tr, nullptr, q ? quantize(tr, r, q) : r, quantum_of(q));
    }
}

} // namespace

namespace qor {

// Asks the owner first when TIME_FLAGS_CHECKSCHEDULE is set, and a zero answer to "canschedule"
// stops the schedule. time_schedule and time_now do not ask.
void time_mayschedule(timeobject *t, timeobject *q) {
    if ((t->flags & TIME_FLAGS_CHECKSCHEDULE) &&
        !object_method(t->owner, gensym("canschedule"), t->name))
        return;
    schedule(t, q, false);
}

} // namespace qor

extern "C" {

double time_calcquantize(object *x, itm *transport, object *q) {
    timeobject *t = qor::time_cast(x);
    if (!t)
        return 0;
    return quantize(transport ? transport : qor::time_transport(t), t->ticks, qor::time_cast(q));
}

void time_schedule(object *x, object *q) {
    if (timeobject *t = qor::time_cast(x))
        schedule(t, qor::time_cast(q), false);
}

void time_now(object *x, object *q) {
    if (timeobject *t = qor::time_cast(x))
        schedule(t, qor::time_cast(q), true);
}

void time_stop(object *x) {
    timeobject *t = qor::time_cast(x);
    if (!t)
        return;
    // The same test as in schedule, so the clock that is stopped is the one the present unit uses.
    if (qor::time_isfixed(t))
        setclock_unset(followed(t), t->clock);
    else
        itmclock_unset(t->tclock);
}

// Runs the task at most once per interval and delays a call that comes too early. With 100 ms, a
// run at 1000 sets nexttime to 1100; a call at 1030 sets pending and a delay of 70, and further
// calls return at once while pending is set.
void time_schedule_limit(object *x, object *qx) {
    timeobject *t = qor::time_cast(x);
    if (!t || t->pending)
        return;
    timeobject *q = qor::time_cast(qx);
    if (qor::time_isfixed(t)) {
        const double now = owner_now(t);
        if (now >= t->nexttime) {
            t->nexttime = now + qor::time_fixedms(t);
            run_task(t);
            t->pending = 0;
        } else {
            t->pending = 1;
            clock_fdelay(t->clock, t->nexttime - now);
        }
        return;
    }
    itm *tr = qor::time_transport(t);
    const double interval = q ? quantize(tr, t->ticks, q) : t->ticks;
    // Kept for time_tick, which needs the same grid to work out the next interval.
    t->quantize = q;
    const double p = itm_getticks(tr);
    // With nexttime 1920, an interval of 480 and the position back at 0, waiting would take 1920
    // ticks; nexttime becomes 0 and the task runs now.
    if (t->nexttime - p > interval) // the position went back
        t->nexttime = p;
    if (p >= t->nexttime) {
        run_task(t);
        t->pending = 0;
        t->nexttime = p + interval;
    } else {
        t->pending = 1;
        itmclock_delay(t->tclock, tr, nullptr, t->nexttime - p, quantum_of(q));
    }
}

void time_tick(object *x) {
    timeobject *t = qor::time_cast(x);
    if (!t)
        return;
    // Read before the task runs because pending is cleared afterwards. Only a tick that ends a
    // limited wait moves nexttime; an ordinary schedule leaves it alone.
    const bool was_pending = t->pending != 0;
    run_task(t);
    t->pending = 0;
    if (!was_pending)
        return;
    if (qor::time_isfixed(t)) {
        t->nexttime = owner_now(t) + qor::time_fixedms(t);
    } else {
        itm *tr = qor::time_transport(t);
        t->nexttime =
            itm_getticks(tr) + (t->quantize ? quantize(tr, t->ticks, t->quantize) : t->ticks);
    }
}

void time_setclock(object *x, symbol *name) {
    timeobject *t = qor::time_cast(x);
    if (!t)
        return;
    // A negative value means the clock was not running. A remaining time of 0 still counts as
    // running and is set again below.
    double remaining = -1;
    if (t->clock && clock_isset_nolock(t->clock)) {
        if (setclock *old = followed(t)) {
            // The due time belongs to the old set-clock's time, so just the difference is carried
            // over: due at 5000 with the old one at 4200, 800 remain on the new one. This has to
            // be read before setclockname changes, since followed goes by that name.
            remaining = t->clock->time - setclock_fgettime(old);
            setclock_unset(old, t->clock);
        } else {
            remaining = t->clock->time - clock_returntime();
        }
    }
    t->setclockname = name ? name : gensym("nothing");
    if (remaining >= 0)
        setclock_fdelay(followed(t), t->clock, remaining);
}

} // extern "C"
