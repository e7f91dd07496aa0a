/*
** qor/timeobject.h
** Time-valued attributes: a setting of an object (a delay, an interval,
** a quantization step) held in ticks and milliseconds with its unit, that
** schedules its owner's task on the owner's transport, on an ordinary
** clock for fixed units, or on a named set-clock. A class declares the
** attribute with class_time_addattr; each instance makes the time object
** behind it with time_new and frees it in its own free method.
*/
#ifndef QOR_TIMEOBJECT_H
#define QOR_TIMEOBJECT_H

#include "qor/class.h"
#include "qor/itm.h"

QOR_BEGIN_DECLS

/* Flags of a time object (the low bits are shared with time-value parses). */
enum time_flag {
    TIME_FLAGS_LOCATION = 0x1,        /* bars.beats.units are positions; with 0x80, ticks are */
    TIME_FLAGS_TICKSONLY = 0x2,       /* offer "ticks bars.beats.units notevalues" */
    TIME_FLAGS_FIXEDONLY = 0x4,       /* offer "ms hh:mm:ss hz samples" */
    TIME_FLAGS_LOOKAHEAD = 0x8,       /* declare "lookahead" */
    TIME_FLAGS_USECLOCK = 0x10,       /* make a clock and a transport clock */
    TIME_FLAGS_USEQUEUE = 0x20,       /* the clocks run the task through time_tick; "defer" */
    TIME_FLAGS_FIXED = 0x40,          /* the current unit is fixed (kept by every parse) */
    TIME_FLAGS_PERMANENT = 0x80,      /* a permanent transport clock; new values reschedule */
    TIME_FLAGS_TRANSPORT = 0x100,     /* declare "transport" */
    TIME_FLAGS_EVENTLIST = 0x200,     /* declare "eventlist" */
    TIME_FLAGS_CHECKSCHEDULE = 0x400, /* ask the owner "canschedule" first */
    TIME_FLAGS_NOUNITS = 0x1000,      /* format without the unit */
    TIME_FLAGS_BBUSOURCE = 0x2000,    /* the value was written in bars.beats.units */
    TIME_FLAGS_POSITIVE = 0x4000      /* negative values become 0; a minimum may be set */
};

/* The owner's task: the owner (or the reported one) and, through time_tick,
   the time object's defer byte. */
typedef void (*time_taskfn)(void *owner, qlong deferred);

/* Declares the attribute (and "lookahead", "defer", "transport",
   "eventlist" by the flags). The label may be null. */
QOR_API qerr class_time_addattr(qorclass *c, const char *attrname, const char *label, qlong flags);
QOR_API object *time_new(object *owner, symbol *attrname, time_taskfn task, qlong flags);
QOR_API object *time_new_custom(object *owner, symbol *attrname, time_taskfn task, qlong flags,
                                object *reportedowner);
QOR_API object *time_getnamed(object *owner, symbol *attrname);
QOR_API itm *time_getitm(object *timeobject);

/* A selector other than "list" goes in front of the atoms. A value that
   does not parse, or lies below the positive minimum, changes nothing. */
QOR_API void time_setvalue(object *timeobject, symbol *selector, qlong argc, atom *argv);
QOR_API double time_getms(object *timeobject);
QOR_API double time_getticks(object *timeobject);

/* Scheduling; quantize is another time object or null. */
QOR_API void time_schedule(object *timeobject, object *quantize);
/* Runs the task at most once per value interval. */
QOR_API void time_schedule_limit(object *timeobject, object *quantize);
QOR_API void time_now(object *timeobject, object *quantize);
QOR_API void time_stop(object *timeobject);
QOR_API void time_tick(object *timeobject);
QOR_API double time_calcquantize(object *timeobject, itm *transport, object *quantize);

/* Mirrors the value in ms into an attribute of the owner. */
QOR_API void time_listen(object *timeobject, symbol *attrname, qlong flags);
QOR_API void time_getphase(object *timeobject, double *phase, double *slope, double *ticks);
/* Follows the set-clock bound to the name; a set clock keeps its remaining time. */
QOR_API void time_setclock(object *timeobject, symbol *name);
QOR_API void time_enable_attributes(object *timeobject);
QOR_API qlong time_isfixedunit(object *timeobject);

QOR_END_DECLS

#endif
