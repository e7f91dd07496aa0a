/*
** objects/control/setclock.cpp
** The "setclock" box: a named time base that objects schedule against
** (runtime/timing/setclock.cpp). Its messages move its time, set its
** update interval, pick the set-clock that drives its tick and report it.
** A second box of a name follows the first until the first goes.
*/
#include "objects/objects_entries.h"

#include "runtime/timing/setclock_record.h"
#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/legacy.h"
#include "qor/object.h"
#include "qor/inout.h"
#include "qor/post.h"
#include "qor/symbol.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace {

using qor::setclock_cast;

// Filled in by setup() in setclock_initclass, which reads a non-null value as the sign that the
// class already exists. setclock_make allocates every box from it, so the class must be made
// first.
messlist *g_holder = nullptr;

// The set-clock whose time messages move: the primary of the name.
setclock *primary(setclock *x) { return x->shadow ? x->shadow : x; }

void do_tick(setclock *s) { qor::setclock_tick(s); }

// Interpolating mode: each value is a distance to cover, and the time since the previous message
// is taken as the time it will need. With a value of 100, a span of 500 ms and an interval of 5
// ms, the increment is 100 * 5 * 1024 / 500 = 1024, which is one unit of time a tick, as the
// accumulator counts in 1024ths.
void setclock_interp(setclock *s, double value) {
    // The former segment is finished first, whatever point the ticks had reached. With base 100
    // and target 50 the clocks are fired at 149, and the new segment then starts from 150.
    s->time = s->base + s->target - 1.0;
    qor::setclock_fire(s);
    s->time += 1.0;
    s->target = value;
    const double now = clock_returntime();
    double span = now - s->lasttime;
    // Two messages at the same moment give a span of 0, which would divide by zero below.
    if (span <= 0)
        span = 1.0;
    s->increment = s->target * s->interval * 1024.0 / span;
    s->accumulator = 1024.0 * s->time;
    s->lasttime = now;
    s->base = s->time;
    qor::setclock_retick(s, 0);
}

// A shadow passes the value to the primary, whose mode decides what it means: a new time, an
// amount to add, a rate or a distance. Modes without a case ignore it.
void setclock_float(setclock *x, double value) {
    setclock *s = primary(x);
    switch (s->mode) {
    case qor::kSetclockPass:
        s->time = value;
        do_tick(s);
        break;
    case qor::kSetclockAdd:
        s->time += value;
        do_tick(s);
        break;
    case qor::kSetclockMul:
        // The interval is divided by the rate, so a zero is dropped and the former rate stays.
        // With an interval of 10, a rate of 2 gives an increment of 5.
        if (value != 0) {
            s->rate = value;
            s->increment = s->interval / s->rate;
            s->accumulator = 0;
            qor::setclock_retick(s, 0);
        }
        break;
    case qor::kSetclockInterp:
        setclock_interp(s, value);
        break;
    default:
        break;
    }
}

void setclock_int(setclock *x, qlong value) { setclock_float(x, static_cast<double>(value)); }

// In multiply mode the increment depends on the interval and is worked out again here. In
// interpolating mode the next time message does that, since setclock_interp reads the interval
// afresh.
void setclock_ft1(setclock *x, double value) {
    x->interval = std::clamp(value, qor::kSetclockMinInterval, qor::kSetclockMaxInterval);
    if (x->mode == qor::kSetclockMul) {
        // A rate of 0 would make the division below meaningless, so 1 stands in for it.
        if (x->rate == 0)
            x->rate = 1.0;
        x->increment = x->interval / x->rate;
        x->accumulator = 0;
    }
}

// Pass and add modes take the value as the new time, the others as an adjustment. In add mode at
// time 100, "set 5" gives 5 where a plain 5 gives 105. A tick follows in either case.
void setclock_set(setclock *x, double value) {
    setclock *s = primary(x);
    if (s->mode == qor::kSetclockPass || s->mode == qor::kSetclockAdd)
        s->time = value;
    else
        s->time += value;
    do_tick(s);
}

// The time is the primary's but the outlet is this box's own, so a shadow reports through its own
// cords.
void setclock_bang(setclock *x) {
    setclock *s = primary(x);
    if (s->mode != qor::kSetclockNone)
        outlet_float(static_cast<outlet *>(x->outlet), s->time);
}

// Chooses the set-clock that drives this one. A name that isn't bound to a set-clock is reported,
// and the former master stays in place.
void setclock_clock(setclock *x, symbol *name) {
    if (x->mode == qor::kSetclockNone)
        return;
    setclock *master = nullptr;
    if (name && name != gensym("")) {
        master = setclock_cast(name->thing);
        if (!master) {
            object_error(x, "%s not a setclock", name->name);
            return;
        }
    }
    x->master = master;
    // For the modes below this one the master is only recorded; their tick isn't rescheduled here.
    if (x->mode < qor::kSetclockExt)
        return;
    clock_unset(x->tick);
    // Without a master the tick goes back to the scheduler rather than
    // leaving the set-clock stopped for good.
    qor::setclock_retick(x, 0);
}

void setclock_reset(setclock *x, double value) {
    if (x->mode != qor::kSetclockInterp)
        return;
    x->accumulator = value;
    x->base = value;
    x->time = value;
    x->lasttime = value;
}

// Only the box that the name is bound to prints its clocks; a shadow, or a box whose name is bound
// to something else, has no list to show.
void setclock_dblclick(setclock *x) {
    if (x->shadow || !x->name || x->name->thing != &x->s_ob) {
        post("system clock");
        return;
    }
    post("setclock %s at %.4f:", x->name->name, x->time);
    // Held for the whole walk, so that the list can't change under it. Leave no way out of the
    // loop that skips the unlock.
    systhread_mutex_lock(x->list.mutex);
    long n = 0;
    for (qorclock *c : qor::clocklist_inorder(&x->list)) {
        // A clock may outlast its owner, so the owner is checked before its class is asked for;
        // "?" is printed otherwise.
        symbol *cls = qor::object_isvalid(c->owner) ? object_classname(c->owner) : nullptr;
        post(" %ld time %.4f fun %lx owner %s", n, c->time,
             static_cast<unsigned long>(reinterpret_cast<uintptr_t>(c->callback)),
             cls ? cls->name : "?");
        ++n;
    }
    systhread_mutex_unlock(x->list.mutex);
}

void setclock_assist(setclock *, void *, qlong m, qlong a, char *s) {
    if (!s)
        return;
    const char *text = m == 2   ? " Current Time of Clock (bang Message)"
                       : a == 0 ? " Time Values or Adjustments"
                                : " Time Update Interval";
    std::snprintf(s, 512, "%s", text);
}

void priv_delay(setclock *x, qorclock *c, qlong ms) { setclock_delay(x, c, ms); }
void priv_fdelay(setclock *x, qorclock *c, double ms) { setclock_fdelay(x, c, ms); }
void priv_unset(setclock *x, qorclock *c) { setclock_unset(x, c); }

// Arguments are a name, which is required, then an optional mode symbol and rate. The first box of
// a name is set up as its primary, and later ones point at it through shadow.
void *setclock_make(symbol *, qlong argc, atom *argv) {
    if (argc < 1 || atom_gettype(argv) != ATOM_SYM) {
        error("setclock: bad arguments");
        return nullptr;
    }
    symbol *name = atom_getsym(argv);
    symbol *modesym =
        argc > 1 && atom_gettype(argv + 1) == ATOM_SYM ? atom_getsym(argv + 1) : gensym("");
    double rate = argc > 2 ? atom_getfloat(argv + 2) : 1.0;
    auto *x = static_cast<setclock *>(newobject(g_holder));
    if (!x)
        return nullptr;
    floatin(x, 1);
    x->outlet = floatout(x);
    if (!qor::setclock_init(x, name, modesym, rate)) {
        freeobject(&x->s_ob);
        return nullptr;
    }
    if (setclock *first = setclock_cast(name->thing)) {
        x->shadow = first;
    } else if (name->thing) {
        // The name belongs to some other kind of object. The box is still returned, but is neither
        // set up nor enlisted.
        object_error(x, "%s in use", name->name);
        return x;
    } else {
        qor::setclock_setup(x);
    }
    qor::setclock_enlist(x);
    return x;
}

void setclock_free(setclock *x) { qor::setclock_release(x); }

} // namespace

void setclock_initclass() {
    if (g_holder)
        return;
    static messlist ctor = {};
    using qor::as_method;
    c_setup(&ctor, gensym("setclock"), 0, gensym("setclock"));
    setup(&g_holder, as_method(setclock_make), as_method(setclock_free), sizeof(setclock), nullptr,
          ATOM_GIMME, 0);
    addint(as_method(setclock_int));
    addfloat(as_method(setclock_float));
    // Goes with the floatin(x, 1) in setclock_make: floats at that inlet arrive here as the
    // interval.
    addftx(as_method(setclock_ft1), 1);
    addbang(as_method(setclock_bang));
    addmess(as_method(setclock_set), "set", ATOM_FLOAT, 0);
    addmess(as_method(setclock_clock), "clock", ATOM_DEFSYM, 0);
    addmess(as_method(setclock_reset), "reset", ATOM_DEFFLOAT, 0);
    addmess(as_method(setclock_dblclick), "dblclick", ATOM_CANT, 0);
    addmess(as_method(setclock_assist), "assist", ATOM_CANT, 0);
    addmess(as_method(priv_delay), "delay", ATOM_CANT, 0);
    addmess(as_method(priv_fdelay), "fdelay", ATOM_CANT, 0);
    addmess(as_method(priv_unset), "unset", ATOM_CANT, 0);
    c_install(nullptr);
}

// The creation name "setclock": the class is made on the first call, so
// that an old document's line works before anything else made one.
void *setclock_new(symbol *s, qlong argc, atom *argv) {
    setclock_initclass();
    return setclock_make(s, argc, argv);
}
