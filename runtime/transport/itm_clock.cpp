/*
** runtime/transport/itm_clock.cpp
** Transport clocks: an owner's task run when a transport's position
** reaches a tick. Regular clocks fire once and leave their list;
** permanent clocks stay and fire every time the running position passes
** them. The transport drives both lists with two clocks of its scheduler.
*/
#include "runtime/transport/itm_record.h"

#include "core/classes/class_record.h"
#include "qor/class.h"
#include "qor/eventcontext.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <vector>

namespace {

using qor::itm_globals;

void set_clock_for(itm *t, qorclock *c, double ticks) {
    double delay = itm_getfuturems(t, ticks) - qor::itm_now(t);
    clock_fdelay(c, delay > 0 ? delay : 0);
}

linklist *list_of(itm *t, itmclock *c) {
    if (!c->permanent)
        return t->regular;
    linklist *l = qor::itm_getlistforeventlist(t, c->eventlist, 0);
    return l ? l : t->permanent;
}

// Most clocks go in at or after the end (ticks set ahead of a moving
// position), so the insertion point is looked for from the tail.
linklist_element *insertion_point(linklist *list, double tick) {
    for (linklist_element *e = list->l_tail; e; e = e->prev) {
        auto *c = static_cast<itmclock *>(e->item);
        if (c && c->tick <= tick)
            return e;
    }
    return nullptr;
}

void itmclock_install(itmclock *c, itm *t, symbol *eventlist) {
    if (c->permanent) {
        if (c->transport)
            linklist_chuckobject(list_of(c->transport, c), c);
        linklist *list = qor::itm_getlistforeventlist(t, eventlist, 1);
        c->eventlist = eventlist;
        c->transport = t;
        qor::itm_insert_sorted(list, c);
        if (itmclock *next = qor::itm_checkperm(list, itm_getticks(t)))
            qor::itm_pokeperm(t, next);
        return;
    }
    itmclock_unset(c);
    if (!qor::itm_regular_insert(t, c))
        return; // out of memory: the clock stays unattached
    c->installedrunning = itm_getstate(t) > 0 ? 1 : 0;
    c->transport = t;
    itm_poke(t, static_cast<itmclock *>(linklist_getindex(t->regular, 0))->tick);
}

void itmclock_free(itmclock *c) { itmclock_unset(c); }

/* Runs the permanent list for position p; the next clock to schedule, or
   null with `ended` telling whether the walk reached the end. */
itmclock *itm_runperm(itm *t, double p, bool &ended) {
    double e = t->windowend;
    t->windowend = p + 1;
    t->seekmark = 0;
    ended = false;
    std::vector<itmclock *> snapshot;
    for (linklist_element *n = t->permanent->l_head; n; n = n->next)
        if (n->item)
            snapshot.push_back(static_cast<itmclock *>(n->item));
    for (itmclock *c : snapshot) {
        double f = c->tick;
        if (f > p + 1)
            return c;
        if (f < p && (f < p - 1 || f < e))
            continue;
        qor::itm_runclock(t, c);
        t->lastperm = c;
        if (t->seekmark)
            return nullptr;
    }
    ended = true;
    return nullptr;
}

} // namespace

namespace qor {

void itm_insert_sorted(linklist *list, itmclock *c) {
    linklist_element *after = insertion_point(list, c->tick);
    if (!after)
        linklist_insertindex(list, c, 0);
    else if (after == list->l_tail)
        linklist_append(list, c);
    else
        linklist_insertafterobjptr(list, c, after->item);
}

void itmclock_initclass() {
    ItmGlobals &g = itm_globals();
    g.clockclass = class_new("itmclock", as_method(itmclock_new), as_method(itmclock_free),
                             sizeof(itmclock), nullptr, 0);
    class_register(gensym("nobox"), g.clockclass);
}

itmclock *itm_checkperm(linklist *list, double ticks) {
    for (linklist_element *n = list ? list->l_head : nullptr; n; n = n->next)
        if (auto *c = static_cast<itmclock *>(n->item); c && c->tick >= ticks)
            return c;
    return nullptr;
}

void itm_pokeperm(itm *t, itmclock *c) {
    t->scheduledperm = c->tick;
    set_clock_for(t, t->permclock, c->tick);
}

void itm_repoke(itm *t) {
    if (auto *first = static_cast<itmclock *>(linklist_getindex(t->regular, 0)))
        itm_poke(t, first->tick);
    if (itmclock *next = itm_checkperm(t->permanent, itm_getticks(t)))
        itm_pokeperm(t, next);
}

void itm_runclock(itm *t, itmclock *c) {
    eventcontext_begin(EVENTCONTEXT_TRANSPORT, 0, nullptr, t);
    itm_setlogicalticks(t, c->tick);
    if (c->task)
        c->task(c->owner);
    itm_setlogicalticks(t, 0);
    eventcontext_end();
}

void itm_tick(itm *t) {
    if (!itm_getstate(t))
        return;
    t->seekmark = 0;
    double p = itm_getticks(t);
    for (qlong i = 0; i < t->eventlimit; ++i) {
        auto *c = static_cast<itmclock *>(linklist_getindex(t->regular, 0));
        if (!c)
            return;
        if (c->tick - p > 3) {
            itm_poke(t, c->tick);
            return;
        }
        itm_regular_remove(t, c);
        // Fired clocks let their transport go, so that one freed later
        // is never reached through them.
        c->transport = nullptr;
        itm_runclock(t, c);
        if (t->seekmark)
            return;
    }
    // More are due than one firing may run: come back for them at once
    // rather than waiting for some later install or seek.
    if (auto *next = static_cast<itmclock *>(linklist_getindex(t->regular, 0))) {
        if (next->tick - p > 3)
            itm_poke(t, next->tick);
        else
            clock_fdelay(t->regularclock, 0);
    }
}

void itm_permtick(itm *t) {
    if (!itm_getstate(t))
        return;
    t->lastperm = nullptr;
    double c = itm_getticks(t);
    double s = t->scheduledperm;
    double p = s >= 0 && c - s >= 0 && c - s <= 5 ? s : c;
    bool ended = false;
    itmclock *next = itm_runperm(t, p, ended);
    if (!itm_getstate(t))
        return;
    if (next) {
        itm_pokeperm(t, next);
        return;
    }
    if (ended)
        return;
    double from = t->seekmark ? itm_getticks(t) : p;
    if (itmclock *again = itm_checkperm(t->permanent, from))
        itm_pokeperm(t, again);
}

} // namespace qor

extern "C" {

itmclock *itmclock_new(object *owner, object *timeobject, itmclock_fn task, itmclock_fn killer,
                       qlong permanent) {
    qorclass *k = itm_globals().clockclass;
    auto *c = k ? static_cast<itmclock *>(object_alloc(k)) : nullptr;
    if (!c)
        return nullptr;
    c->owner = owner;
    c->timeobject = timeobject;
    c->task = task;
    c->killer = killer;
    c->permanent = permanent;
    return c;
}

void itmclock_delay(itmclock *c, itm *t, symbol *eventlist, double delayticks, qlong quantum) {
    if (!c || !t)
        return;
    if (!c->permanent)
        itmclock_unset(c); // found by its old tick
    c->tick = itm_getticks(t) + delayticks;
    c->quantum = quantum;
    itmclock_install(c, t, eventlist);
}

void itmclock_set(itmclock *c, itm *t, symbol *eventlist, double ticks) {
    if (!c || !t)
        return;
    if (!c->permanent)
        itmclock_unset(c); // found by its old tick
    c->tick = ticks;
    itmclock_install(c, t, eventlist);
}

void itmclock_unset(itmclock *c) {
    if (!c || !c->transport)
        return;
    if (c->permanent)
        linklist_chuckobject(list_of(c->transport, c), c);
    else
        qor::itm_regular_remove(c->transport, c);
    c->transport = nullptr;
}

void itm_poke(itm *t, double ticks) {
    if (t)
        set_clock_for(t, t->regularclock, ticks);
}

} // extern "C"
