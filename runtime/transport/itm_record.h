/*
** runtime/transport/itm_record.h
** The transport and transport-clock records, and the steps the files of
** this folder share. Everything here runs on the transport's scheduler
** thread.
*/
#pragma once

#include "qor/class.h"
#include "qor/clock.h"
#include "qor/hashtab.h"
#include "qor/itm.h"
#include "qor/linklist.h"
#include "qor/quickmap.h"

struct itm {
    object t_ob;
    symbol *name;
    linklist *regular;   // ascending by tick
    linklist *permanent; // ascending by tick
    linklist *samename;  // every transport of this name, one per scheduler
    struct scheduler *sched;
    double timeref;
    double tickref;
    double logicalticks;
    qorclock *regularclock;
    qorclock *permclock;
    qlong running;
    qlong eventlimit;
    itmclock *lastperm;
    double tempo;
    double ticksperms;
    double mspertick;
    qlong numerator;
    qlong denominator;
    hashtab *eventlists;
    linklist *currentlist;
    char eventlistseek;
    char seekmark;
    itm_syncblock *sync;
    qlong refcount;
    double scheduledperm;
    itm_clocksource *source;
    symbol *sourcename;
    double originticks;
    qlong originbar;
    qlong originbeat;
    char resetbarcount;
    double lasttempo;
    char timesigchanged;
    double originunits;
    double windowend;
    void *regularindex; // the regular list's index by tick (itm_clock_index.cpp)
};

struct itmclock {
    object c_ob;
    double tick;
    itmclock_fn task;
    itmclock_fn killer;
    object *owner;
    qlong permanent;
    qlong quantum;
    symbol *eventlist;
    itm *transport;
    object *timeobject;
    qlong installedrunning;
};

namespace qor {

/* Set-up state. */
struct ItmGlobals {
    double resolution = 480.0;
    hashtab *transports = nullptr;
    hashtab *sources = nullptr;
    itm_clocksource *internal = nullptr;
    itm *global = nullptr;
    quickmap *notevalues = nullptr;
    qorclass *itmclass = nullptr;
    qorclass *sourceclass = nullptr;
    qorclass *clockclass = nullptr;
};
ItmGlobals &itm_globals();

/* What one parse of a time value writes: the steps of itm_parse below
   fill it, and itm_parse hands it out. */
struct ItmParse {
    itm *t;
    qlong flags;
    double ticks = 0;
    double ms = 0;
    symbol *unit = nullptr;
    qlong bbu[3] = {0, 0, 0};
    char isbbu = 0;
    bool ticksonly() const { return flags & ITM_TIME_TICKSONLY; }
    bool fixedonly() const { return flags & ITM_TIME_FIXEDONLY; }
};

/* The steps of itm_parse; each answers 0, or -1 when its atoms or text
   form no time value. A unit `given` after the value may be null. */
bool itm_validunit(symbol *u);
/* A symbol's own value v (a note value, hh:mm:ss or bars.beats.units)
   and the unit it was written in. */
int itm_parse_symlist(ItmParse &p, const char *text, double &v, symbol *&found);
int itm_parse_symbol(ItmParse &p, symbol *s, symbol *given);
/* Up to four whole numbers: hh mm ss ms when a fixed unit is wanted, else
   bars beats units. */
int itm_parse_list(ItmParse &p, qlong argc, const atom *argv, symbol *given);

/* The fixed ticks per quarter note of the millisecond conversions. */
constexpr double kFixedResolution = 480.0;

void itm_free(itm *t); // the class's destructor
/* The scheduler's suspend and resume, told to the global transport's listeners. */
void itm_notify_transport(symbol *message);
void itm_calctempo(itm *t);
qlong itm_whole(double v); // cut towards zero, held inside 64 bits
double itm_now(itm *t);               // the transport's scheduler time in ms
// Ticks to samples at the transport's rate and tempo (for phase slopes).
double itm_tickstosamps(itm *t, double ticks);
bool itm_context_open(itm *t);        // a transport context names t on this thread
void itm_setlogicalticks(itm *t, double ticks);
double itm_getlogicalticks(itm *t);
void itm_repoke(itm *t);
void itm_pokeperm(itm *t, itmclock *c);
itmclock *itm_checkperm(linklist *list, double ticks);
void itm_unset_regular(itm *t);
void itm_updatestate(itm *t, qlong running);
void itm_clocksource_assign(itm *t, symbol *name);
void itm_settimesignature_base(itm *t, qlong num, qlong den, qlong originbar, double originticks);
void itm_settimesigorigin(itm *t, double oldticks, double newticks);
void itm_updatepermtimesignature(itm *t);
void itm_tickstobarbeatunits_relative(itm *t, double ticks, qlong *bars, qlong *beats,
                                      double *units);
void itm_barbeatunitstoticks_relative(itm *t, qlong bars, qlong beats, double units,
                                      double *ticks);
void itm_notify(itm *t, symbol *sendername, symbol *message, void *sender, void *data);
void itm_runclock(itm *t, itmclock *c);
linklist *itm_getlistforeventlist(itm *t, symbol *name, qlong create);
void itm_tick(itm *t);
void itm_permtick(itm *t);
void itm_sync_new(itm *t);
void itmclock_initclass();
/* Time-valued attributes (runtime/timing/). */
void time_initclass();
void time_updatetimesignature(object *timeobject);
void itm_clocksource_initclass();
void itm_makenotevalues();
double itm_source_tempo(itm *t);
double itm_source_sr(itm *t);
/* The regular list goes through its index. */
void itm_index_new(itm *t);
void itm_index_free(itm *t);
bool itm_regular_insert(itm *t, itmclock *c);
void itm_regular_remove(itm *t, itmclock *c);
void itm_regular_reindex(itm *t); // after the list was rebuilt
/* Inserts c by tick: after every clock of an equal or smaller tick. */
void itm_insert_sorted(linklist *list, itmclock *c);

} // namespace qor
