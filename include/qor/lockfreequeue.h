/*
** qor/lockfreequeue.h
** A fixed ring of fixed-size elements that carries copies from exactly one
** producer thread to exactly one consumer thread without locks.
*/
#ifndef QOR_LOCKFREEQUEUE_H
#define QOR_LOCKFREEQUEUE_H

#include "qor/types.h"

QOR_BEGIN_DECLS

typedef struct lockfreequeue lockfreequeue;

/* Results of push and pop. */
enum lockfreequeue_result {
    LOCKFREEQUEUE_OK = 0,
    LOCKFREEQUEUE_FULL = 1, /* push: no free slot; pop: nothing queued */
    LOCKFREEQUEUE_EMPTY = 1,
    LOCKFREEQUEUE_BUSY = 2 /* the other side is mid-copy on the slot needed: try again */
};

/* A capacity below 2 becomes 32 and an element size of 0 or less becomes 8;
   both are rounded up to powers of two. Null when the sizes are too large
   to hold or memory runs out. */
QOR_API lockfreequeue *lockfreequeue_new(qlong capacity, qlong elementsize);
/* Rounds both sizes up to powers of two; -1 when they equal the current
   ones (nothing changes), else a new empty buffer and 0. Whatever was
   queued is lost: resize only an idle, empty queue. */
QOR_API qerr lockfreequeue_resize(lockfreequeue *q, qlong capacity, qlong elementsize);
QOR_API void lockfreequeue_free(lockfreequeue *q);
/* Copies one element in from src; see lockfreequeue_result (-1 for a null
   queue or source). */
QOR_API qlong lockfreequeue_push(lockfreequeue *q, const void *src);
/* Copies the oldest element out to dst; dst is untouched unless 0. */
QOR_API qlong lockfreequeue_pop(lockfreequeue *q, void *dst);

QOR_END_DECLS

#endif
