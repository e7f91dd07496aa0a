/*
** qor/loadbang.h
** The load-bang queue: patchers made by a load wait in it, newest first,
** until the whole outermost load is complete; then each gets "loadbang",
** the patchers nested in it first. Holding back load bangs: patchers made
** while the hold lasts (the abstractions and subpatchers an object loads
** as it is made) wait in the queue; when the outermost hold ends outside
** a document load, the queue is drained. Main thread only.
*/
#ifndef QOR_LOADBANG_H
#define QOR_LOADBANG_H

#include "qor/types.h"

QOR_BEGIN_DECLS

/* Puts the patcher at the head of the queue; a patcher already waiting
   stays where it is. Anything that is not a patcher is refused. */
QOR_API void loadbang_queueobject(object *patcher);
/* Drains the queue: while a patcher waits, the newest one and every
   patcher nested in it, innermost first, leave the queue and get
   "loadbang". A patcher queued meanwhile is drained next, by the same
   call. Called while a drain runs, it returns at once: the running
   drain takes whatever was queued. Answers 0. */
QOR_API qlong loadbang_dequeue(void);

/* Raises the hold count and answers it; the first hold empties the queue
   so that only patchers made under it wait. */
QOR_API qlong loadbang_suspend(void);
/* Lowers the hold count; back at 0 and outside a document load, every
   waiting patcher gets its load bang. */
QOR_API void loadbang_resume(void);

QOR_END_DECLS

#endif
