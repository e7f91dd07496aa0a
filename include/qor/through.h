/*
** qor/through.h
** Named channels: senders and receivers that share a symbol instead of
** patch lines. Receivers on the sender's scheduler hear a message inside
** the send; each other scheduler gets one shared copy delivered by its own
** clock at the sender's logical time. Also the legacy named connection, a
** rendezvous by name between one server and any number of clients.
*/
#ifndef QOR_THROUGH_H
#define QOR_THROUGH_H

#include "qor/types.h"

QOR_BEGIN_DECLS

typedef struct through through;
struct scheduler;

/* Send flag: deliver only what can be delivered at once. */
#define THROUGH_FLAG_IMMEDIATE_ONLY 0x1

/* Called once when every receiver of a send has had the message. */
typedef void (*through_completionfn)(void *arg);

/* Registers the class "through" (start-up; also on first use). */
QOR_API void through_initclass(void);

/* The channel bound to the name, made and bound when the name is free;
   counts one reference. Null (with a message) when the name is bound to
   an object of another class. */
QOR_API through *through_new(symbol *name);
/* Drops one reference; the last frees the channel and unbinds its name. */
QOR_API void through_detach(through *x);

/* Connects a receiver: null scheduler to the channel itself, else to the
   channel's peer for that scheduler. 0, or -1 when the peers lock was busy
   (nothing connected; try again later). */
QOR_API qerr through_add(through *x, struct scheduler *s, void *destination);
QOR_API void through_rm(through *x, struct scheduler *s, void *destination);
QOR_API through *through_findpeer(through *x, struct scheduler *s);

/* Sends to every receiver. The handlesend target, when given, is told
   "handlesend" with the channel's name and the message. */
QOR_API void through_scheduler_sendit_extended(through *x, struct scheduler *sender,
                                               object *handlesend, qlong flags, symbol *selector,
                                               qlong argc, atom *argv,
                                               through_completionfn completion,
                                               void *completionarg);
QOR_API void through_scheduler_sendit(through *x, struct scheduler *sender, object *handlesend,
                                      qlong flags, symbol *selector, qlong argc, atom *argv);
QOR_API void through_scheduler_bang(through *x, struct scheduler *sender, object *handlesend,
                                    qlong flags);
QOR_API void through_scheduler_int(through *x, struct scheduler *sender, object *handlesend,
                                   qlong flags, qlong value);
QOR_API void through_scheduler_float(through *x, struct scheduler *sender, object *handlesend,
                                     qlong flags, double value);
QOR_API void through_scheduler_list(through *x, struct scheduler *sender, object *handlesend,
                                    qlong flags, symbol *selector, qlong argc, atom *argv);
QOR_API void through_scheduler_anything(through *x, struct scheduler *sender, object *handlesend,
                                        qlong flags, symbol *selector, qlong argc, atom *argv);

/* The value atoms kept for value objects; replaced by count new atoms
   (count is taken as 16-bit). */
QOR_API void through_newdata(through *x, qlong count);

/* Named connections */

/* Answers the client after `client` and stores in *slot the address of
   that client's next field. */
typedef void *(*connection_nextfn)(void *client, void ***slot);

QOR_API void connection_server(object *server, const char *name);
/* The current server (null when none), or (void *)-1 when the server is
   of another class than servername. */
QOR_API void *connection_client(object *client, const char *name, symbol *servername,
                                connection_nextfn next);
QOR_API void connection_send(object *server, const char *name, symbol *selector, void *arg);
QOR_API void connection_delete(object *x, const char *name);

QOR_END_DECLS

#endif
