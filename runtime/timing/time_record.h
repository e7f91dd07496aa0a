/*
** runtime/timing/time_record.h
** The time object and time interface records, and the steps the files of
** this folder share. Time objects run on their owner's scheduler thread.
*/
#pragma once

#include "runtime/clocks/clock_record.h"
#include "qor/atomarray.h"
#include "qor/hashtab.h"
#include "qor/timeobject.h"

struct timeobject {
    object t_ob;
    double ticks;
    double ms;
    double samples;   /* kept for "samples" */
    double lookahead; /* stored negated */
    symbol *unit;
    symbol *name; /* the attribute; its key in the interface table */
    int64_t flags;
    object *owner;
    qorclock *clock;
    itmclock *tclock;
    time_taskfn task;
    symbol *eventlist;
    symbol *listened; /* an attribute of the owner mirroring the value in ms */
    double nexttime;  /* when a limited schedule may run again */
    timeobject *quantize;
    char defer;
    char attached; /* listens to its own, non-global transport */
    char pending;  /* a limited schedule waits */
    qlong bbu[3];
    symbol *setclockname;
    object *reported;
    atomarray *positivemin;
};

/* Every time object of one owner: by attribute name, and the owner's transport. */
struct itm_interface {
    object i_ob;
    hashtab *table;
    itm *transport; /* counted */
};

namespace qor {

/* The value of a parse or of a time object, for comparisons. */
struct TimeValue {
    double ms;
    double ticks;
    symbol *unit;
};

/* Makes the classes "time" and "itm_interface" (itm_initclass calls it). */
void time_initclass();
timeobject *time_cast(void *x);
/* The owner's interface, or null. */
itm_interface *itm_interface_get(object *owner);
itm_interface *itm_interface_new(object *owner, symbol *transportname);
/* The transport conversions use: the interface's, else the global one. */
itm *time_transport(timeobject *t);

qerr itm_object_setparse(itm *transport, timeobject *t, qlong argc, atom *argv);
qlong itm_compare_times(itm *transport, const TimeValue &a, const TimeValue &b);
qlong time_comparecounter(timeobject *t, itm *transport);
void time_updatetimesignature(object *t);
void time_mayschedule(timeobject *t, timeobject *quantize);
void time_changetransport(timeobject *t, itm *from, itm *to);
/* The value again from its atoms (after the minimum changed). */
void time_reformat(timeobject *t);
bool time_isfixed(const timeobject *t);
/* ms, recomputed from the samples for "samples". */
double time_fixedms(timeobject *t);

/* Attribute accessors of class_time_addattr. */
qerr time_attr_getvalue(object *owner, object *attr, qlong *argc, atom **argv);
qerr time_attr_setvalue(object *owner, object *attr, qlong argc, atom *argv);

} // namespace qor
