/*
** qor/itm.h
** Transports: musical time for the objects of one scheduler. A position
** in ticks (480 to the quarter note), a tempo, a time signature with an
** origin for bar counting, running or stopped, driven by a clock source;
** time values typed by users parsed and formatted in every unit; and
** transport clocks that run an owner's task when the position reaches a
** tick, once or every time it passes.
**
** C types: ticks, tempos, milliseconds, samples and units are double;
** bars, beats, numerators, denominators, flags, counts and states are
** qlong (64-bit); names and units are symbol *; owners are object *.
*/
#ifndef QOR_ITM_H
#define QOR_ITM_H

#include "qor/atom.h"

QOR_BEGIN_DECLS

typedef struct itm itm;
typedef struct itmclock itmclock;
struct scheduler;

/* A clock source: where a transport's position, state and tempo come
   from. Loaded code fills the function slots of a source it made with
   itm_clocksource_getnamed; the order of the fields is fixed. */
typedef struct itm_clocksource {
    object c_ob;
    void (*getticks)(struct itm_clocksource *source, itm *t, double *ticks);
    qlong (*getstate)(struct itm_clocksource *source, itm *t); /* non-zero: running */
    symbol *name;
    qlong reserved; /* 0 */
    void (*gettempo)(struct itm_clocksource *source, itm *t, double *bpm);
    void (*gettimesignature)(struct itm_clocksource *source, itm *t, qlong *numerator,
                             qlong *denominator);
    void (*getsr)(struct itm_clocksource *source, itm *t, double *samplerate);
} itm_clocksource;

/* The host sync block (128 bytes) that plug-in hosting code reads; its
   sync procedure refreshes it from the transport. */
typedef struct itm_syncblock {
    qlong reserved0;
    qlong reserved1; /* 0 after every refresh */
    qlong reserved2; /* 0 after every refresh */
    double position; /* quarter notes */
    qlong numerator;
    qlong denominator;
    float beatlength; /* 4 / denominator */
    qlong beat;       /* relative to the time-signature origin */
    qlong bar;
    double units; /* units / resolution */
    double samplesperbeat;
    qlong state;
    qlong flags; /* 0x1e after a refresh */
    void (*syncproc)(struct itm_syncblock *block);
    itm *transport;
    double tempo;
} itm_syncblock;

/* Records sent with the "timesigchanged" and "notifymult" notifications
   by a clock source. */
typedef struct itm_timesignature_record {
    qlong numerator;
    qlong denominator;
    double originticks;
    qlong originbar;
} itm_timesignature_record;

typedef struct itm_notifymult_record {
    qlong mask; /* 2: state, 1: tempo, 4: seek, 8: time signature; in that order */
    double tempo;
    double oldticks;
    double newticks;
    void *state; /* non-null: running */
    itm_timesignature_record *timesignature;
} itm_notifymult_record;

/* Flags of a time-value parse or format. */
enum itm_timeflag {
    ITM_TIME_LOCATION = 0x1,      /* bars.beats.units count from the origin, one-based */
    ITM_TIME_TICKSONLY = 0x2,     /* the result is wanted in ticks */
    ITM_TIME_FIXEDONLY = 0x4,     /* the result is wanted in milliseconds */
    ITM_TIME_NOUNITS = 0x1000,    /* format without the unit symbol */
    ITM_TIME_CLIPNEGATIVE = 0x4000 /* negative results become 0 */
};

/* A transport clock's task and its second function, never called here. */
typedef void (*itmclock_fn)(object *owner);

/* Set-up (once; start-up calls it) and the global transport "internal". */
QOR_API void itm_initclass(void);
QOR_API itm *itm_new(symbol *name, struct scheduler *s, symbol *clocksourcename);
QOR_API itm *itm_getglobal(void);
/* "nothing" and "<default>" stand for the source name, else "internal". */
QOR_API itm *itm_getnamed(symbol *name, struct scheduler *s, symbol *clocksourcename,
                          qlong create);
/* Creates when missing: the object's scheduler only under a plug-in
   interface, its patcher's default clock source. */
QOR_API itm *itm_getfromarg(object *o, symbol *name);
QOR_API void itm_reference(itm *t);
/* Frees the transport when the last reference goes. */
QOR_API void itm_dereference(itm *t);

QOR_API symbol *itm_getname(itm *t);
QOR_API qlong itm_getstate(itm *t);
QOR_API double itm_getticks(itm *t);
QOR_API double itm_gettempo(itm *t); /* 120 when the source says 0 or less */
QOR_API double itm_getsr(itm *t);    /* 44100 when the source says 0 or less */
QOR_API void itm_gettimesignature(itm *t, qlong *numerator, qlong *denominator);
QOR_API double itm_gettime(void); /* the calling thread's scheduler time in ms */
QOR_API double itm_getfuturems(itm *t, double ticks);

QOR_API void itm_seek(itm *t, double oldticks, double newticks);
/* Only with the internal source. */
QOR_API void itm_pause(itm *t);
QOR_API void itm_resume(itm *t);
QOR_API void itm_sync(itm *t);
QOR_API void itm_settimesignature(itm *t, qlong numerator, qlong denominator);
QOR_API double itm_nextbeat(itm *t);
QOR_API double itm_nextunit(itm *t, double unit);
QOR_API void itm_setresolution(double resolution);
QOR_API double itm_getresolution(void);

QOR_API void itm_getclocksources(qlong *count, symbol ***names);
QOR_API itm_clocksource *itm_clocksource_getnamed(symbol *name, qlong create);
/* The block's sync procedure. */
QOR_API void itm_syncproc(itm_syncblock *block);

/* Time values */
/* 0, or -1 when the atoms are no time value; ticks, ms and isbbu are
   zeroed first. bbu (three qlongs) receives bars.beats.units when given. */
QOR_API qlong itm_parse(itm *t, qlong argc, atom *argv, qlong flags, double *ticks, double *ms,
                        symbol **unit, qlong *bbu, char *isbbu);
/* QERR_NONE, or an error for a unit it does not know (the atoms are then
   zeroed) or when memory runs out. */
QOR_API qerr itm_format(itm *t, qlong flags, symbol *unit, qlong *argc, atom **argv, double ms,
                        double ticks);
QOR_API qlong itm_isunitfixed(symbol *unit);
QOR_API double itm_mstoticks(itm *t, double ms);
QOR_API double itm_tickstoms(itm *t, double ticks);
QOR_API double itm_mstosamps(itm *t, double ms);
QOR_API double itm_sampstoms(itm *t, double samples);
QOR_API void itm_tickstobarbeatunits(itm *t, double ticks, qlong *bars, qlong *beats,
                                     double *units, qlong location);
QOR_API void itm_barbeatunitstoticks(itm *t, qlong bars, qlong beats, double units, double *ticks,
                                     qlong location);
QOR_API void itm_tickstobarbeatunits_timesig(qlong numerator, qlong denominator, double ticks,
                                             qlong *bars, qlong *beats, double *units,
                                             qlong onebased);
QOR_API void itm_barbeatunitstoticks_timesig(qlong numerator, qlong denominator, qlong bars,
                                             qlong beats, double units, double *ticks,
                                             qlong onebased);

/* Transport clocks */
QOR_API itmclock *itmclock_new(object *owner, object *timeobject, itmclock_fn task,
                               itmclock_fn killer, qlong permanent);
QOR_API void itmclock_delay(itmclock *c, itm *t, symbol *eventlist, double delayticks,
                            qlong quantum);
QOR_API void itmclock_set(itmclock *c, itm *t, symbol *eventlist, double ticks);
QOR_API void itmclock_unset(itmclock *c);
QOR_API void itm_poke(itm *t, double ticks);

/* Event lists */
QOR_API struct _linklist *itm_switcheventlist(itm *t, symbol *name);
QOR_API void itm_deleteeventlist(itm *t, symbol *name);
QOR_API void itm_eventlistseek(itm *t);
QOR_API void itm_geteventlistnames(itm *t, qlong *count, symbol ***names);
QOR_API void itm_dump(itm *t);

QOR_END_DECLS

#endif
