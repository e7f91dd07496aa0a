/*
** qor/msgdebug.h
** The message debugger: per-thread stacks of the messages in flight
** through outlets, breakpoints on connections, and stepping inside a
** nested run loop of the application while a message is stopped.
*/
#ifndef QOR_MSGDEBUG_H
#define QOR_MSGDEBUG_H

#include "qor/types.h"

QOR_BEGIN_DECLS

typedef struct msg_stack msg_stack;
typedef struct msg_stack_node msg_stack_node;
struct outlet;
struct dll;

/* At most this many arguments of a message are recorded. */
#define MSG_STACK_MAXARGS 256

/* Registers the classes, the table of stacks and "__MSG_STACK_CURRENT__". */
QOR_API void msg_stack_init(void);
/* The start-up step's name for msg_stack_init. */
QOR_API void msgdebug_init(void);

/* The calling thread's stack, made on first use. */
QOR_API msg_stack *msg_stack_current(void);
QOR_API msg_stack_node *msg_stack_push(msg_stack *x, object *destination, symbol *selector,
                                       qlong argc, atom *argv);
QOR_API void msg_stack_pop(msg_stack *x);

/* The outlets' hooks: a node for each outlet call, the receiver of each
   connection before it is served (may stop there), and the end of the call. */
QOR_API msg_stack_node *message_debug_push_outlet(msg_stack *x, struct outlet *o, symbol *selector,
                                                  qlong argc, atom *argv);
QOR_API void message_debug_outlet_target(msg_stack *x, void *ignored, struct dll *connection);
QOR_API void message_debug_pop_outlet(msg_stack *x, struct outlet *o);
/* Whether an outlet call on this thread must run the hooks now. */
QOR_API qlong message_debug_hooks_active(void);
/* Whether outlet calls on the main thread must return without delivering. */
QOR_API qlong message_debug_blocking(void);
/* Called when a thread's outermost outlet call returns. */
QOR_API void message_debug_outermost_returned(void);

QOR_API qlong outlet_ordinal(struct outlet *o);
QOR_API qlong msg_stack_contains_object(object *x);
QOR_API qlong msg_stack_objectcount(void);

/* Runs the nested loop of the application with the top node shown. */
QOR_API void msg_stack_traceloop(msg_stack *x);
QOR_API qlong msg_debug_canstep(void);
QOR_API qlong msg_debug_canpause(void);
QOR_API void msg_debug_step(void);
QOR_API void msg_debug_autocontinue(void);
QOR_API void msg_debug_pollautostep(void *owner, void *element);
/* Whether debugging (the trace flag) is on. */
QOR_API qlong msg_debug_enabled(void);

/* Whether the trace loop holds the main thread. */
QOR_API extern uint8_t g_msg_debug_intraceloop;

QOR_END_DECLS

#endif
