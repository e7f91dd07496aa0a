/*
** qor/scheduler.h
** Schedulers: a sorted list of clocks and a logical time in ms. One global
** scheduler, driven by polls; patcher schedulers chained to it or run from
** outside. Also the global scheduler layer: polls, the main-queue pass,
** throttles and slop, the user stop, suspend and resume, the audio engine's
** takeover, MIDI packets into the poll, and the purge of a freed object's
** clocks and queue elements.
*/
#ifndef QOR_SCHEDULER_H
#define QOR_SCHEDULER_H

#include "qor/systhread.h"

QOR_BEGIN_DECLS

typedef struct scheduler scheduler;

/* scheduler_run_flags bits. */
enum scheduler_run_flag {
    SCHEDULER_RUN_NOSTACKSETUP = 1, /* do not record the stack end */
    SCHEDULER_RUN_NOLOCKS = 2       /* the caller holds the region and the mutex */
};

/* Scheduler objects */

/* Registers the classes and makes the global scheduler (object system boot). */
QOR_API void scheduler_init(void);
/* Null when memory runs out. Freed with object_free. */
QOR_API scheduler *scheduler_new(void);
/* The class's free function: unsets the scheduler's clocks. */
QOR_API void scheduler_free(scheduler *s);
/* The calling thread's current scheduler, else the global one. */
QOR_API scheduler *scheduler_get(void);
/* Makes s current on this thread (null clears); answers the previous one. */
QOR_API scheduler *scheduler_set(scheduler *s);
QOR_API scheduler *scheduler_getglobal(void);
/* The scheduler that owns an object (its "#S", its patcher's, else global). */
QOR_API scheduler *scheduler_fromobject(void *x);
/* Of the scheduler whose list s's clocks are on (the global one when chained). */
QOR_API void *scheduler_getclkset(scheduler *s);
QOR_API systhread_mutex scheduler_get_clock_mutex(scheduler *s);
QOR_API critical scheduler_get_timer_critical(scheduler *s);
/* Moves s's clocks into the global list (on) or back to its own (0). */
QOR_API void scheduler_chaintoglobal(scheduler *s, qlong on);
QOR_API qlong scheduler_ischained(scheduler *s);
QOR_API void scheduler_is_run_by_pluginterface(scheduler *s);
/* 1 when scheduler work may run on more than one thread. */
QOR_API qlong scheduler_any_threads_possible(void);

/* Time. Null s: the global scheduler (settime: also the takeover time). */
QOR_API void scheduler_settime(scheduler *s, double time);
QOR_API void scheduler_setaudioschedulertime(scheduler *s, double time);
QOR_API void scheduler_getaudioschedulertime(scheduler *s, double *time);
QOR_API void scheduler_gettime(scheduler *s, double *time);
/* Outside a poll, extrapolated from the timer clock; never decreases. */
QOR_API void scheduler_gettime_nocache(scheduler *s, double *time);
/* Adds delta to s's time and to the times of its own clocks. */
QOR_API void scheduler_shift(scheduler *s, double delta);

/* Runs s's own clocks due by `until`; answers the previous current
   scheduler of the calling thread. */
QOR_API scheduler *scheduler_run(scheduler *s, double until);
QOR_API scheduler *scheduler_run_flags(scheduler *s, qlong flags, double until);
/* Unsets every clock of s that the object owns (freeing their scheduled
   calls). */
QOR_API void scheduler_purgeclocks(scheduler *s, void *x);

/* The global scheduler layer */

QOR_API void sched_init(void);
QOR_API void sched_start(void);
QOR_API void sched_midiinit(void);
QOR_API void sched_close(void);
/* One poll of the global scheduler at the timer clock's time. */
QOR_API void sched_poll(qlong frommain);
QOR_API void sched_takepoll(qlong frommain, double *now);
/* One main-queue pass. */
QOR_API void sched_dequeue(void);
/* 1 when fewer than 10 elements wait in the main queue, else 0. */
QOR_API qlong sched_idledequeue(void);
/* Withdraws every queued element the object owns. */
QOR_API void sched_purgeqelems(void *x);
/* Store n unless it is -1; write and answer the previous value. */
QOR_API qlong sched_setpollthrottle(qlong n, qlong *old);
QOR_API qlong sched_setqueuethrottle(qlong n, qlong *old);
/* -1.0 only reads; answers `old`. */
QOR_API double *sched_setslop(double *old, double ms);
QOR_API qlong sched_isinpoll(void);
QOR_API qlong sched_isinqueue(void);
/* Whether the caller is the timer thread. */
QOR_API qlong isr(void);
QOR_API void sched_stop(void);
QOR_API void sched_restart(void);
QOR_API void sched_suspend(void);
QOR_API void sched_resume(void);
QOR_API qlong sched_ignorecancel(qlong on);
/* A non-null hook postpones main-queue passes; answers the previous one. */
QOR_API void *sched_disablequeue(void *hook);
QOR_API void sched_set_takeover(void *p);
QOR_API void sched_preempt(qlong wasoverdrive, qlong isoverdrive);
/* One MIDI packet into the port's input, mapping off. */
QOR_API void sched_midipacket_scheduler(void *port, unsigned char *bytes, qlong length,
                                        scheduler *s, double time, void *spare);
QOR_API void sched_midipacket_scheduler_impl(void *port, unsigned char *bytes, qlong length,
                                             scheduler *s, qlong mapping, double time, void *spare);
QOR_API void sched_takedump(void);
QOR_API void sched_printqueue(void);
QOR_API void sched_printthreads(void);

/* Message tracer switch: forces scheduler work onto the main thread. */
QOR_API void trace_enable(qlong on);

/* Process-wide state */
QOR_API extern uint8_t g_qor_preempt; /* overdrive: scheduler work in the timer thread */
QOR_API extern uint8_t g_sched_takeover;
QOR_API extern uint8_t g_sched_suspended;
QOR_API extern int32_t g_qor_ouchstop; /* nonzero: stopped by the user */
QOR_API extern qlong g_qor_serialno;   /* counts main-queue and redraw passes */
QOR_API extern int16_t g_qor_disable_schedstop;
QOR_API extern qlong g_qor_inadvise; /* a modal dialog is up */

QOR_END_DECLS

#endif
