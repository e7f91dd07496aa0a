/*
** qor/clock.h
** Clocks: one-shot timed callbacks on a scheduler's logical time, in
** milliseconds. A clock may be set, moved and unset from any thread.
*/
#ifndef QOR_CLOCK_H
#define QOR_CLOCK_H

#include "qor/types.h"

QOR_BEGIN_DECLS

/* A clock is a small object: clock_free or freeobject frees it. (The name
   "clock" alone belongs to the C library.) */
typedef struct qorclock qorclock;
struct scheduler;

/* What a clock calls when it fires: its owner. */
typedef void (*clockfn)(void *owner);

/* A clock on the owner's scheduler (the global one for anything that is
   not an object of a patcher with a scheduler of its own). */
QOR_API qorclock *clock_new(void *owner, clockfn fn);
/* A clock on the given scheduler (null: the global list). A valid object
   as owner has its clocks purged when it is freed. */
QOR_API qorclock *clock_new_withscheduler(void *owner, clockfn fn, struct scheduler *s);
QOR_API void clock_free(qorclock *c);

/* Setting: absolute times and delays in ms of the clock's scheduler's
   logical time. A set clock is moved, never doubled. A time or offset that
   is not a number is refused with an error and leaves the clock as it was. */
QOR_API void clock_set(qorclock *c, qlong time);
QOR_API void clock_fset(qorclock *c, double time);
QOR_API void clock_insert(qorclock *c, double time);
/* Sorts and fires at time + offset; the callback sees logical time `time`. */
QOR_API void clock_fset2(qorclock *c, double time, double offset);
/* The one path behind every set and delay. */
QOR_API void clock_insert2(qorclock *c, double time, double offset);
/* A negative delay counts as 0. */
QOR_API void clock_delay(qorclock *c, qlong delay);
QOR_API void clock_fdelay(qorclock *c, double delay);
QOR_API void clock_fdelay2(qorclock *c, double delay, double offset);
/* 0. An unset clock is left alone without taking a lock. */
QOR_API qerr clock_unset(qorclock *c);
/* The caller holds the clock's scheduler's clock mutex. */
QOR_API qerr clock_unset_nolock(qorclock *c);
/* 1 when set, else 0; exact only on the thread that runs the scheduler. */
QOR_API qlong clock_isset_nolock(qorclock *c);

/* Logical time of the calling thread's scheduler. */
QOR_API void clock_getftime(double *time);
QOR_API double clock_returntime(void);
/* Through the uncached query; nothing is written without a scheduler. */
QOR_API void clock_getftime_nocache(double *time);
/* Logical time of the scheduler that owns the object. */
QOR_API void object_getftime(void *x, double *time);

/* Replaces the object whose freeing purges the clock. */
QOR_API void clock_setowner(qorclock *c, object *x);
/* Nonzero: the clock fires on the main thread at the next main-queue
   pass after it came due; zero: it fires where the scheduler runs. */
QOR_API void clock_set_mainthread(qorclock *c, qlong on);
/* Called by the scheduler after taking the clock off its list. */
QOR_API void clock_execute(qorclock *c);
/* The main-thread queue element's function. */
QOR_API void clock_doexecute(qorclock *c);

/* Older names. */
QOR_API void clock_xdelay(qorclock *c, qlong delay);
QOR_API void clock_xset(qorclock *c, qlong time);
QOR_API void clock_xunset(qorclock *c);
/* Logical time truncated to a whole ms. */
QOR_API qlong gettime(void);
QOR_API qlong getschedtime(void);
/* The process-wide external time (what a set-clock in "ext" mode reads)
   truncated to a whole ms; 0 while no timecode source sets it. */
QOR_API qlong getexttime(void);
QOR_API double gettime_forobject(void *x);
/* 0. */
QOR_API qlong clock_getextfmt(void);

QOR_END_DECLS

#endif
