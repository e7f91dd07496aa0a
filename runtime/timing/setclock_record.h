/*
** runtime/timing/setclock_record.h
** The set-clock record and the steps its box class (in objects/) shares
** with the scheduling functions here. Everything runs on the thread of
** the scheduler that drives the set-clock.
*/
#pragma once

#include "runtime/clocks/clock_record.h"
#include "qor/setclock.h"

/* A legacy box object: one float inlet besides its own, one outlet. */
struct setclock {
    object s_ob;
    qorclock *tick;      /* drives the set-clock's own updates */
    qor::ClockList list; /* clocks filed by set-clock time (their `time`) */
    symbol *name;        /* its thing is this set-clock while it is primary */
    qlong mode;          /* one of qor::SetclockMode */
    double time;         /* ms */
    double lasttime;     /* the source at the last interp or mul step */
    double rate;         /* mul: multiplier */
    double interval;     /* ms between ticks */
    double increment;    /* per tick (mul: interval / rate; interp: x 1,024) */
    double accumulator;  /* interp: 1,024 x the interpolated time */
    double target;       /* interp: the last value received */
    double base;         /* interp: the time it was received at */
    setclock *master;    /* drives the tick; null: the scheduler */
    setclock *next;      /* the process-wide list */
    setclock *shadow;    /* the primary of its name, when only following it */
    symbol *modesym;
    void *outlet;
    systhread_mutex mutex; /* the list's */
    bool listed;           /* on the process-wide list */
};

namespace qor {

enum SetclockMode : qlong {
    kSetclockNone = 0,
    kSetclockPass = 1,
    kSetclockAdd = 2,
    kSetclockExt = 4,
    kSetclockInterp = 5,
    kSetclockMul = 6,
    kSetclockSmpte = 7
};

/* The interval's bounds, ms. */
constexpr double kSetclockMinInterval = 0.001;
constexpr double kSetclockMaxInterval = 50000.0;

/* The set-clock an object is, or null. */
setclock *setclock_cast(void *x);
/* The mode a symbol names; posts "setclock: no mode %s" and gives 0. */
qlong setclock_symtomode(object *x, symbol *s);
/* Prepares the record (list and its mutex, defaults); false when memory
   runs out. */
bool setclock_init(setclock *s, symbol *name, symbol *modesym, double rate);
/* Makes the tick clock, binds the name, starts the modes that tick. */
void setclock_setup(setclock *s);
/* Orphans the clocks, frees the tick, hands the name on, leaves the list. */
void setclock_release(setclock *s);
/* Joins the process-wide list. */
void setclock_enlist(setclock *s);
/* The tick clock's function. */
void setclock_tick(setclock *s);
/* Runs the clocks due by the set-clock's time, in order. */
void setclock_fire(setclock *s);
/* The tick again `delay` ms later on the master, or the scheduler. */
void setclock_retick(setclock *s, double delay);
/* The process-wide list, newest last. */
setclock *setclock_first();
/* The external and SMPTE times; no timecode source sets them (0). */
double setclock_externaltime();
double setclock_smptetime();

} // namespace qor
