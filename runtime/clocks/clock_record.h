/*
** runtime/clocks/clock_record.h
** The clock record and the clock list. A list answers its clocks in due
** order, clocks of equal due time in the order they were set. It is a
** four-way heap of (due, serial, clock) entries in one array: setting a
** clock among thousands costs a few steps through that array and touches
** no other clock's record, where a chain walks from clock to clock. Each
** clock knows its slot, so unsetting one is as cheap. All list work
** happens under the list's mutex.
*/
#pragma once

#include "qor/clock.h"
#include "qor/qelem.h"
#include "qor/systhread.h"
#include "core/threads/systhread_internal.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

namespace qor {

/* One linked clock: its sort key, copied beside it so that the heap's
   steps read only the array. The due time is kept as an unsigned integer
   of the same order (see clock_duekey), so that comparing two entries is
   one integer comparison the processor need not guess. */
struct ClockEntry {
    uint64_t key;
    uint64_t serial;
    qorclock *clock;
};

struct ClockList {
    ClockEntry *heap;      /* heap[0]: the first clock; null until the first set */
    uint32_t count;        /* clocks linked */
    uint32_t capacity;     /* entries the array holds */
    uint64_t serial;       /* insertion count: orders equal due times */
    systhread_mutex mutex; /* the owning scheduler's clock mutex */
    pthread_mutex_t *native; /* the same mutex, locked without a call through the wrapper */
};

} // namespace qor

struct qorclock {
    messlist *c_messlist; /* short header */
    int64_t c_magic;
    double due;                             /* time + offset: sort key and firing test */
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
bool clocklist_grow(ClockList *list);
inline bool clocklist_reserve(ClockList *list) {
    return list->count < list->capacity || clocklist_grow(list);
}
/* The list's mutex, for the paths every clock takes (setting, firing). */
inline void clocklist_lock(ClockList *list) { pthread_mutex_lock(list->native); }
inline void clocklist_unlock(ClockList *list) { pthread_mutex_unlock(list->native); }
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
/* A due time as an unsigned integer that sorts as the times do; -0 and +0
   are one time. Not-a-number times never reach a list. */
inline uint64_t clock_duekey(double due) {
    uint64_t bits;
    std::memcpy(&bits, &due, sizeof bits);
    if (bits == uint64_t{1} << 63)
        bits = 0;
    return bits ^ (static_cast<uint64_t>(static_cast<int64_t>(bits) >> 63) | uint64_t{1} << 63);
}
inline double clock_keydue(uint64_t key) {
    const uint64_t bits = key >> 63 ? key ^ uint64_t{1} << 63 : ~key;
    double due;
    std::memcpy(&due, &bits, sizeof due);
    return due;
}
/* The first clock's due time, read from the list's own array (the clock
   record may be far away in memory); the list must not be empty. */
inline double clocklist_firstdue(const ClockList *list) { return clock_keydue(list->heap[0].key); }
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
