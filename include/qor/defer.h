/*
** qor/defer.h
** Deferred calls (a function with an owner, a selector and copied atoms,
** run once on the main thread), scheduled calls (the same, run once by a
** clock) and scheduled queues (pointers from one producer thread to a
** function called from a clock).
*/
#ifndef QOR_DEFER_H
#define QOR_DEFER_H

#include "qor/types.h"

QOR_BEGIN_DECLS

/* What a deferred or scheduled call runs: the owner, the selector and the
   atoms. */
typedef void (*deferfn)(void *owner, symbol *selector, short argc, atom *argv);
/* What a scheduled queue delivers each item to. */
typedef void (*schedqueuefn)(void *owner, void *item);

/* Deferral. A call whose owner is freed before it runs is withdrawn.
   The selector "idlepriority" makes a call that no owner withdraws. */

/* On the main thread runs fn at once (atoms not copied) and answers null;
   elsewhere the same as defer_low. */
QOR_API void *defer(void *owner, deferfn fn, symbol *selector, short argc, atom *argv);
QOR_API void *defer_medium(void *owner, deferfn fn, symbol *selector, short argc, atom *argv);
/* Always queues, at the tail of the main queue; answers the call. */
QOR_API void *defer_low(void *owner, deferfn fn, symbol *selector, short argc, atom *argv);
/* Queues at the head of the main queue. */
QOR_API void *defer_front(void *owner, deferfn fn, symbol *selector, short argc, atom *argv);
/* Queues for the next redraw pass. */
QOR_API void *defer_sys_low(void *owner, deferfn fn, symbol *selector, short argc, atom *argv);
/* Runs a queued call once and frees it. */
QOR_API void defer_exec(void *call);
QOR_API void defer_init(void);

/* Scheduled calls. Times in ms of the owner's scheduler; a past time or a
   negative delay fires at the next poll. */
QOR_API void schedule(void *owner, deferfn fn, qlong time, symbol *selector, short argc,
                      atom *argv);
QOR_API void schedulef(void *owner, deferfn fn, symbol *selector, short argc, atom *argv,
                       double time);
QOR_API void schedule_delay(void *owner, deferfn fn, qlong delay, symbol *selector, short argc,
                            atom *argv);
QOR_API void schedule_fdelay(void *owner, deferfn fn, symbol *selector, short argc, atom *argv,
                             double delay);
/* When the clock fires the call is handed to defer. */
QOR_API void schedule_defer(void *owner, deferfn fn, qlong delay, symbol *selector, short argc,
                            atom *argv);
QOR_API void schedule_fdefer(void *owner, deferfn fn, symbol *selector, short argc, atom *argv,
                             double delay);

/* Scheduled queues: 32 pointer-sized items; one producer thread at a time. */
QOR_API void *schedule_queue_new(void *owner, schedqueuefn fn);
/* -1 when full (nothing else changes), else 0 and the clock fires at once. */
QOR_API qerr schedule_queue(void *queue, void *item);
/* Delivers everything still queued, then frees the queue. */
QOR_API void schedule_queue_free(void *queue);

QOR_END_DECLS

#endif
