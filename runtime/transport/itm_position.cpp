/*
** runtime/transport/itm_position.cpp
** A transport's musical time: the position read from its source or from
** the clock being executed, seeking, starting and stopping, the time
** signature and its origin, the assignment of a clock source, and the
** notifications a source sends.
*/
#include "runtime/transport/itm_record.h"

#include "qor/attr.h"
#include "qor/eventcontext.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/registry.h"
#include "qor/scheduler.h"
#include "qor/symbol.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace qor {

// Walks outwards through the enclosing contexts, so a transport context still counts when another
// one has been opened inside it.
bool itm_context_open(itm *t) {
    for (eventcontext *c = eventcontext_get(); c; c = c->previous)
        if (c->kind == EVENTCONTEXT_TRANSPORT && c->object == t)
            return !object_isnogood(t);
    return false;
}

double itm_getlogicalticks(itm *t) { return itm_context_open(t) ? t->logicalticks : 0.0; }

// Outside a transport context the write is dropped, so a seek made from ordinary code cannot pin
// the position. itm_runclock therefore opens its context before it calls this.
void itm_setlogicalticks(itm *t, double ticks) {
    if (itm_context_open(t))
        t->logicalticks = ticks;
}

void itm_unset_regular(itm *t) { clock_unset(t->regularclock); }

} // namespace qor

namespace {

using qor::itm_globals;

void notify(itm *t, const char *message) { object_notify(t, gensym(message), nullptr); }

// Clocks without a quantum keep their distance from the position: one at 960, with a seek from 480
// to 0, moves to 480. One already overdue keeps its negative distance only if it was installed
// while running; otherwise it becomes due at the new position.
void move_regular_clocks(itm *t, double oldticks, double newticks) {
    std::vector<itmclock *> clocks;
    for (qlong i = 0, n = linklist_getsize(t->regular); i < n; ++i)
        clocks.push_back(static_cast<itmclock *>(linklist_getindex(t->regular, i)));
    for (itmclock *c : clocks) {
        if (!c->quantum) {
            double offset = c->tick - oldticks;
            if (offset < 0 && !c->installedrunning)
                offset = 0;
            c->tick = newticks + offset;
        } else if (double ahead = newticks - c->tick; ahead > 3 || ahead < 0) {
            // Snaps to the first multiple of the quantum at or after the new position. With
            // quantum 480, a clock at 960 and a seek to 1000, k is 960 and the clock moves to
            // 1440; a seek to exactly 1440 gives 1440. Clocks from 0 to 3 ticks behind the new
            // position were left alone above.
            double q = double(c->quantum);
            double k = q * std::trunc(newticks / q);
            c->tick = newticks > k ? k + q : k;
        }
    }
    // Quanta can reorder the clocks; equal ticks keep their order.
    std::stable_sort(clocks.begin(), clocks.end(),
                     [](itmclock *a, itmclock *b) { return a->tick < b->tick; });
    linklist_clear(t->regular);
    for (itmclock *c : clocks)
        linklist_append(t->regular, c);
    // The rebuild bypassed itm_regular_insert, so the index still points at the cleared elements
    // until this runs.
    qor::itm_regular_reindex(t);
}

// The position is read before timeref and running change, because the internal source computes it
// from both.
void set_state(itm *t, qlong running, bool start) {
    t->tickref = itm_getticks(t);
    t->timeref = qor::itm_now(t);
    if (start) {
        qor::itm_calctempo(t);
        // Set before the seek, which reschedules clocks only when the state is nonzero.
        t->running = running;
        itm_seek(t, t->tickref, t->tickref);
        notify(t, "start");
    } else {
        t->running = 0;
        // Only the regular clock is cancelled; a permanent clock that still fires finds the state
        // 0 in itm_permtick and returns.
        qor::itm_unset_regular(t);
        notify(t, "stop");
    }
}

// Distance from position to the next multiple of unit, 0 when already on one. For 500 and 480 the
// remainder is 20 and the result 460. Using floor keeps the remainder positive for negative
// positions: -100 gives 380, so 100.
double next_boundary(double position, double unit) {
    if (unit <= 0)
        return 0;
    double r = position - unit * std::floor(position / unit);
    return r == 0 ? 0 : unit - r;
}

} // namespace

namespace qor {

void itm_updatestate(itm *t, qlong running) { set_state(t, 1, running != 0); }

// Moves the point from which bars are counted to newticks. Going backwards, the bar is counted
// afresh with the current signature; going forwards, it continues from the present origin.
void itm_settimesigorigin(itm *t, double oldticks, double newticks) {
    if (t->source != itm_globals().internal || newticks < 0)
        return;
    qlong bar = 1, beat = 1;
    double units = 0;
    if (oldticks > newticks) {
        qlong b = 0, be = 0;
        double u = 0;
        itm_tickstobarbeatunits_timesig(t->numerator, t->denominator, newticks, &b, &be, &u, 0);
        bar = b + 1;
        beat = t->resetbarcount ? 1 : be + 1;
        units = t->resetbarcount ? 0 : u;
    } else {
        itm_tickstobarbeatunits_relative(t, newticks, &bar, &beat, &units);
        if (t->resetbarcount) {
            // With resetbarcount a signature change begins a bar, so a partly played one counts as
            // whole: bar 3 beat 2 becomes bar 4 beat 1. At beat 1, up to 240 units are simply
            // dropped.
            if (beat > 1 || units > 240) {
                ++bar;
                beat = 1;
            }
            units = 0;
        }
    }
    t->originticks = newticks;
    t->originbar = bar;
    t->originbeat = beat;
    t->originunits = units;
}

// Values of permanent clocks written in bars.beats.units mean other ticks
// under the new signature; then the permanent clock is aimed again.
void itm_updatepermtimesignature(itm *t) {
    // Collected first, so that the updates do not run while the list is being walked.
    std::vector<object *> timeobjects;
    for (linklist_element *n = t->permanent->l_head; n; n = n->next)
        if (auto *c = static_cast<itmclock *>(n->item); c && c->timeobject)
            timeobjects.push_back(c->timeobject);
    for (object *x : timeobjects)
        time_updatetimesignature(x);
    itmclock *next = itm_checkperm(t->permanent, itm_getticks(t));
    // itm_checkperm also accepts a clock at exactly the current tick, so the one last run is
    // excluded to keep it from being aimed again.
    if (next && next != t->lastperm)
        itm_pokeperm(t, next);
}

// Passing -1 for both origin values places the origin at the current position, while the old
// signature is still in t. Listeners and permanent clocks are told only when the signature really
// differs.
void itm_settimesignature_base(itm *t, qlong num, qlong den, qlong originbar, double originticks) {
    if (originticks != -1 || originbar != -1) {
        t->originticks = originticks;
        t->originbar = originbar;
        t->originbeat = 1;
        t->originunits = 0;
    } else {
        itm_settimesigorigin(t, 0, itm_getticks(t));
    }
    if (den == 0)
        den = 1;
    bool same = num == t->numerator && den == t->denominator;
    t->numerator = num;
    t->denominator = den;
    if (same)
        return;
    notify(t, "timesigchanged");
    itm_updatepermtimesignature(t);
    // Makes the next seek that lands at or after the origin work the origin out again.
    t->timesigchanged = 1;
}

// Null, "nothing" and "default" all mean the internal source. Another name is created when
// unknown, so it can be assigned before its functions are filled in.
void itm_clocksource_assign(itm *t, symbol *name) {
    ItmGlobals &g = itm_globals();
    itm_clocksource *source = !name || name == gensym("nothing") || name == gensym("default")
                                  ? g.internal
                                  : itm_clocksource_getnamed(name, 1);
    if (!source || source == t->source)
        return;
    // Read from the old source before the switch; the seek below then carries the clocks over by
    // the difference between the two sources' positions.
    double old = itm_getticks(t);
    if (t->source != g.internal)
        object_detach_byptr(t, t->source);
    if (source != g.internal)
        object_attach_byptr(t, source);
    t->source = source;
    t->sourcename = source == g.internal ? gensym("internal") : name;
    object_attr_setfloat(t, gensym("tempo"), itm_source_tempo(t));
    itm_seek(t, old, itm_getticks(t));
    itm_calctempo(t);
}

void itm_notify(itm *t, symbol *, symbol *message, void *, void *data) {
    if (scheduler_get() != t->sched)
        return;
    // Here data is a flag and not a pointer to read: non-null means running.
    if (message == gensym("updatestate")) {
        itm_updatestate(t, data != nullptr);
    } else if (message == gensym("tempo") && data) {
        object_attr_setfloat(t, gensym("tempo"), *static_cast<double *>(data));
    } else if (message == gensym("seek") && data) {
        auto *d = static_cast<double *>(data);
        itm_seek(t, d[0], d[1]);
    } else if (message == gensym("timesigchanged") && data) {
        auto *r = static_cast<itm_timesignature_record *>(data);
        itm_settimesignature_base(t, r->numerator, r->denominator, r->originbar, r->originticks);
    } else if (message == gensym("notifymult") && data) {
        // Each mask bit marks one valid field, and they are applied as state, tempo, seek,
        // signature. A mask of 5 sets the tempo and then seeks.
        auto *r = static_cast<itm_notifymult_record *>(data);
        if (r->mask & 2)
            itm_updatestate(t, r->state != nullptr);
        if (r->mask & 1)
            object_attr_setfloat(t, gensym("tempo"), r->tempo);
        if (r->mask & 4)
            itm_seek(t, r->oldticks, r->newticks);
        if ((r->mask & 8) && r->timesignature)
            itm_settimesignature_base(t, r->timesignature->numerator,
                                      r->timesignature->denominator, r->timesignature->originbar,
                                      r->timesignature->originticks);
    }
}

} // namespace qor

extern "C" {

qlong itm_getstate(itm *t) { return t ? t->source->getstate(t->source, t) : 0; }

// Inside a clock's task the position is that clock's own tick, even if the scheduler fired it a
// little late. A logical position of 0 counts as none, and the source is asked.
double itm_getticks(itm *t) {
    if (!t)
        return 0;
    if (t->logicalticks != 0.0 && qor::itm_context_open(t))
        return t->logicalticks;
    double ticks = 0;
    t->source->getticks(t->source, t, &ticks);
    return ticks;
}

double itm_gettempo(itm *t) { return t ? qor::itm_source_tempo(t) : 120.0; }

double itm_getsr(itm *t) { return t ? qor::itm_source_sr(t) : 44100.0; }

void itm_gettimesignature(itm *t, qlong *numerator, qlong *denominator) {
    if (t && numerator && denominator)
        t->source->gettimesignature(t->source, t, numerator, denominator);
}

// For the internal source this inverts internal_getticks, working from the reference pair and not
// from the current time: tickref 480, timeref 1000 and 1 ms per tick put tick 960 at 1480. Other
// sources are projected from their present position. t must not be null.
double itm_getfuturems(itm *t, double ticks) {
    if (t->source == itm_globals().internal)
        return (ticks - t->tickref) * t->mspertick + t->timeref;
    return (ticks - itm_getticks(t)) * t->mspertick + qor::itm_now(t);
}

void itm_seek(itm *t, double oldticks, double newticks) {
    if (!t)
        return;
    t->timeref = qor::itm_now(t);
    t->tickref = newticks;
    // itm_runperm skips clocks that lie before both its position and windowend, so this opens the
    // window at the new position.
    t->windowend = newticks;
    qor::itm_setlogicalticks(t, newticks);
    // A position before the origin falls back to counting from tick 0 as bar 1, beat 1.
    if (newticks < t->originticks) {
        t->originticks = 0;
        t->originbar = 1;
        t->originbeat = 1;
        t->originunits = 0;
        t->timesigchanged = 0;
    } else if (t->timesigchanged) {
        qor::itm_settimesigorigin(t, oldticks, newticks);
        if (oldticks > newticks)
            qor::itm_updatepermtimesignature(t);
        t->timesigchanged = 0;
    }
    move_regular_clocks(t, oldticks, newticks);
    if (itm_getstate(t)) {
        qor::itm_repoke(t);
        // Tells a running itm_tick or itm_runperm to stop its pass, because the clocks have been
        // moved and rescheduled here.
        t->seekmark = 1;
    }
}

void itm_pause(itm *t) {
    if (t && t->source == itm_globals().internal)
        set_state(t, 0, false);
}

void itm_resume(itm *t) {
    if (t && t->source == itm_globals().internal)
        set_state(t, 1, true);
}

// Makes the current position the new reference without moving it. The tick must be taken first,
// since it is computed from the old timeref.
void itm_sync(itm *t) {
    if (!t)
        return;
    t->tickref = itm_getticks(t);
    t->timeref = qor::itm_now(t);
}

void itm_settimesignature(itm *t, qlong numerator, qlong denominator) {
    if (t)
        qor::itm_settimesignature_base(t, numerator, denominator, -1, -1);
}

double itm_nextbeat(itm *t) {
    qlong num = 4, den = 4;
    itm_gettimesignature(t, &num, &den);
    // At a resolution of 480 a denominator of 8 gives beats of 240 ticks, so position 300 is 180
    // ticks from the next one. A null transport counts as 4/4.
    return next_boundary(itm_getticks(t), itm_globals().resolution * 4.0 / double(den ? den : 1));
}

double itm_nextunit(itm *t, double unit) { return next_boundary(itm_getticks(t), unit); }

} // extern "C"
