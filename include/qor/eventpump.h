/*
** qor/eventpump.h
** The main-thread event pump and its run-loop object "qorapplication":
** any thread asks for a main-queue pass, a redraw pass or a scheduler poll;
** the pump coalesces the requests, keeps at most one wake-up outstanding
** and spaces passes of each kind by the event interval.
*/
#ifndef QOR_EVENTPUMP_H
#define QOR_EVENTPUMP_H

#include "qor/types.h"

QOR_BEGIN_DECLS

/* Registers the class "qorapplication" (its methods "run", "quit" and
   "notify") and routes the scheduler layer's pass requests to the pump. */
QOR_API void qorapplication_initclass(void);
/* Start-up: makes the one instance, bound to "qorapplication", with the
   application object's "eventinterval", and asks for a redraw pass, then a
   main-queue pass. Answers the instance (null when it could not be made). */
QOR_API object *qorapplication_init(void);
/* Shut-down: frees the instance and its pump; later requests are dropped. */
QOR_API void qorapplication_free(void);

/* From any thread; nothing happens while no instance exists. */
QOR_API void qorapplication_triggerscheddequeue(void);
QOR_API void qorapplication_triggersysqelemdequeue(void);
QOR_API void qorapplication_triggerschedpoll(void);

/* Runs the message loop nested until "quit" leaves this level. */
QOR_API void *qorapplication_run(object *x);
/* really: leave the outermost loop (quit the application) at depth 0. */
QOR_API qlong qorapplication_quit(object *x, qlong really);
QOR_API void qorapplication_notify(object *x, symbol *sender_name, symbol *message, void *sender,
                                   void *data);

QOR_END_DECLS

#endif
