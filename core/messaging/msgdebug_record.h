/*
** core/messaging/msgdebug_record.h
** The records of the message debugger's stacks and nodes, and the
** process-wide state its files share.
*/
#pragma once

#include "qor/msgdebug.h"
#include "qor/systhread.h"

struct msg_stack_node {
    object n_ob;
    msg_stack_node *n_older;
    msg_stack_node *n_newer;
    symbol *n_selector;
    qlong n_argc; /* at most MSG_STACK_MAXARGS */
    atom *n_argv;
    object *n_source;
    object *n_destination;
    int16_t n_outletindex;
    int16_t n_inletindex;
    int64_t n_watchpoint; /* 0: none */
};

struct msg_stack {
    object s_ob;
    systhread s_thread;
    qlong s_clients;
    msg_stack_node *s_base; /* oldest message in flight */
    msg_stack_node *s_top;  /* newest */
    systhread_mutex s_mutex;
};

namespace qor {

/* Main-thread state of the debugger. */
struct MsgDebugState {
    bool stepping = false;
    bool wantabort = false;
    bool ignorebreaks = false;
    bool autostep = false; // nothing turns it on yet
    double autostepinterval = 2000;
    double nextsteptime = 0;
};
MsgDebugState &msgdebug_state();

/* Tells the stack's clients "modified" when it has any. */
void msg_stack_modified(msg_stack *x);

/* The tracer was switched on or off: outlets start or stop reporting. */
void msgdebug_set_tracing(bool on);

} // namespace qor
