/*
** runtime/clocks/clock_record.h
** The clock record and the clock list. A list answers its clocks in due
** order, clocks of equal due time in the order they were set. It is a
** binary heap of (due, serial, clock) entries in one array: setting a
** clock among thousands costs a few steps through that array and touches
** no other clock's record, where a chain walks from clock to clock. Each
** clock knows its slot, so unsetting one is as cheap. All list work
** happens under the list's mutex.
*/
#pragma once

#include "qor/clock.h"
#include "qor/qelem.h"
#include "qor/systhread.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace qor {

/* One linked clock: its sort key, copied beside it so that the heap's
   steps read only the array. */
struct ClockEntry {
    double due;
    uint64_t serial;
    qorclock *clock;
};

struct ClockList {
    ClockEntry *heap;      /* heap[0]: the first clock; null until the first set */
    uint32_t count;        /* clocks linked */
    uint32_t capacity;     /* entries the array holds */
    uint64_t serial;       /* insertion count: orders equal due times */
    systhread_mutex mutex; /* the owning scheduler's clock mutex */
};

} // namespace qor

struct qorclock {
    messlist *c_messlist; /* short header */
    int64_t c_magic;
    double due;                             /* time + offset: sort key and firing test */
    uint64_t serial;                        /* insertion order among equal dues */
    uint32_t slot;                          /* its entry in the list's heap while linked */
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
/* Frees the list's array; its clocks must be unlinked first. */
void clocklist_release(ClockList *list);
/* Makes room for one more clock; false when the array cannot grow. */
bool clocklist_reserve(ClockList *list);
/* Links the clock in after every clock due at or before its `due`; false
   (the clock left off) when the array cannot grow. */
bool clocklist_insert(ClockList *list, qorclock *c);
/* Unlinks the clock; false when it is not on the list. */
bool clocklist_remove(ClockList *list, qorclock *c);
/* Unlinks and answers the first clock, or null. */
qorclock *clocklist_popfront(ClockList *list);
inline qorclock *clocklist_first(const ClockList *list) {
    return list->count ? list->heap[0].clock : nullptr;
}
inline uint32_t clocklist_count(const ClockList *list) { return list->count; }
/* Every linked clock, in the order they would fire: a copy, for walks
   that may unlink what they visit. */
std::vector<qorclock *> clocklist_inorder(const ClockList *list);
/* After the due times of linked clocks changed in place: the list learns
   the new times. Clocks keep their firing order among themselves where
   their new times tie, renumbered in the order they had. */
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
