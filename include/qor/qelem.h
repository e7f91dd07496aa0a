/*
** qor/qelem.h
** Queue elements: work handed to the main thread. A main-queue element runs
** at a main-queue pass; a redraw element ("sysqelem") at a redraw pass.
** Setting an element that is already set leaves it where it is.
*/
#ifndef QOR_QELEM_H
#define QOR_QELEM_H

#include "qor/types.h"

QOR_BEGIN_DECLS

typedef struct qelem qelem;

/* What a main-queue element runs: its owner. */
typedef void (*qelemfn)(void *owner);
/* What a redraw element runs: its owner and the element. */
typedef void (*sysqelemfn)(void *owner, void *element);

/* Main-queue elements; any thread may set, front and unset them. */
QOR_API qelem *qelem_new(void *owner, qelemfn fn);
QOR_API void qelem_set(qelem *q);
/* Puts the element at the head of the queue, setting it when unset. */
QOR_API void qelem_front(qelem *q);
QOR_API void qelem_unset(qelem *q);
/* Freeing that object withdraws the element. */
QOR_API void qelem_setowner(qelem *q, object *x);
QOR_API void qelem_free(qelem *q);
/* Idle elements share the main queue. */
QOR_API void qelem_idleset(qelem *q);
QOR_API void qelem_idlefront(qelem *q);
QOR_API void qelem_idleunset(qelem *q);
QOR_API void qelem_idlefree(qelem *q);
/* The main queue's lock. Never held while an element runs. */
QOR_API void qelem_critical_enter(void);
QOR_API void qelem_critical_exit(void);

/* Redraw elements (objects of class "sysqelem"). */
QOR_API void sysqelem_initclass(void);
QOR_API object *sysqelem_new(void *owner, sysqelemfn fn, void *spare1, void *spare2);
QOR_API void sysqelem_set(object *x);
/* 1 when the element was queued and is withdrawn, else 0. */
QOR_API qlong sysqelem_unset(object *x);
/* Freeing that object withdraws the element. */
QOR_API void sysqelem_setowner(object *x, object *owner);
/* Stores n unless it is -1; writes the previous throttle to old. */
QOR_API void sysqelem_setthrottle(qlong n, qlong *old);
/* One redraw pass (main thread). */
QOR_API void sysqelem_dequeue(void);

/* Refresh period of redraw passes in ms; a negative period -p services at
   most once every p ms. */
QOR_API extern double g_qor_flushrate;

QOR_END_DECLS

#endif
