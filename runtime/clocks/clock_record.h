/*
** runtime/clocks/clock_record.h
** The clock record and the clock list. A list is kept in due order, clocks
** of equal due time in the order they were set; besides the plain chain
** (link[0], the "next" of every clock) it carries skip links on higher
** levels so that inserting and removing stay logarithmic when thousands of
** clocks are set at once. Each link carries the due time of the clock it
** leads to, so a search decides from the clock it stands on and touches
** only the clocks it moves onto. All list work happens under the list's mutex.
*/
#pragma once

#include "qor/clock.h"
#include "qor/qelem.h"
#include "qor/systhread.h"

#include <atomic>
#include <cstdint>

namespace qor {

/* Skip levels: with one clock in four promoted a level, ten levels keep
   searches short up to a million clocks (and correct beyond). */
constexpr int kClockLevels = 10;

/* A link and the due time of the clock it leads to (0 while it leads
   nowhere). */
struct ClockLink {
    qorclock *next;
    double due;
};

struct ClockList {
    ClockLink head[kClockLevels]; /* head[0].next: the first clock */
    int levels;                   /* levels in use, at least 1 */
    uint64_t serial;              /* insertion count: orders equal due times */
    uint32_t seed;                /* level choice */
    systhread_mutex mutex;        /* the owning scheduler's clock mutex */
};

} // namespace qor

/* The sort key and the lower links lead, so that a search step along a
   list reads one cache line of each clock it moves onto. */
struct qorclock {
    messlist *c_messlist; /* short header */
    int64_t c_magic;
    double due;                             /* time + offset: sort key and firing test */
    uint64_t serial;                        /* insertion order among equal dues */
    qor::ClockLink link[qor::kClockLevels]; /* link[0].next: next clock in its list */
    int levels;                             /* skip levels it is linked on */
    bool freeWithPurge;                     /* its owner is a scheduled call, freed by the purge */
    void *owner;                            /* passed to callback */
    clockfn callback;
    std::atomic<qor::ClockList *> clockSet; /* the list it is on; null while unset */
    double time;                            /* logical time the callback sees */
    struct scheduler *home;                 /* the scheduler it belongs to */
    object *purgeOwner;                     /* freeing this object purges the clock */
    qelem *mainThreadQelem;                 /* only for main-thread clocks */
};

namespace qor {

void clocklist_init(ClockList *list, systhread_mutex mutex);
/* Links the clock in after every clock due at or before its `due`. */
void clocklist_insert(ClockList *list, qorclock *c);
/* Unlinks the clock; false when it is not on the list. */
bool clocklist_remove(ClockList *list, qorclock *c);
/* Unlinks and answers the first clock, or null. */
qorclock *clocklist_popfront(ClockList *list);
inline qorclock *clocklist_first(const ClockList *list) { return list->head[0].next; }
/* After the due times of linked clocks changed in place, keeping their
   order: the links learn the new times. */
void clocklist_refresh_dues(ClockList *list);
/* Unlinks every clock, each left unset. */
void clocklist_clear(ClockList *list);

/* The clock class; registered by the scheduler's boot. */
void clock_initclass();
/* Clears the clock's list and withdraws a queued main-thread fire. */
void clock_mark_unset(qorclock *c);
/* A clock made without an owner's purge mark: for the calls and queues
   that own their clock. */
qorclock *clock_make(void *owner, clockfn fn, struct scheduler *s);

} // namespace qor
