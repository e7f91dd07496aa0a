/*
** core/messaging/msgdebug_outlet.cpp — the message debugger's hooks in an outlet
** call: a node for the message, the receiver of each connection (where a
** breakpoint or stepping stops), and the unwinding of a stopped message.
*/
#include "core/messaging/msgdebug_record.h"
#include "core/messaging/outlet_deliver.h"

#include "qor/systhread.h"

namespace qor {

std::atomic<bool> g_msgdebug_on{false};

bool debug_enter(outlet *x, DeliveryRecord *r, symbol *selector, qlong argc, atom *argv,
                 msg_stack **stack) {
    *stack = nullptr;
    if (!message_debug_hooks_active())
        return true;
    msg_stack *s = msg_stack_current();
    if (!s)
        return true;
    if (message_debug_blocking()) {
        MsgDebugState &st = msgdebug_state();
        if (st.wantabort) {
            if (r->depth == 0)
                st.wantabort = false;
            if (s->s_top && s->s_top->n_source == x->o_owner)
                msg_stack_pop(s);
        }
        return false;
    }
    message_debug_push_outlet(s, x, selector, argc, argv);
    *stack = s;
    return true;
}

bool debug_target(msg_stack *stack, dll *n) {
    message_debug_outlet_target(stack, nullptr, n);
    return !msgdebug_state().wantabort;
}

void debug_leave(msg_stack *stack, outlet *x, DeliveryRecord *r) {
    message_debug_pop_outlet(stack, x);
    if (r->depth == 1)
        message_debug_outermost_returned();
}

void debug_overflow(msg_stack *stack) {
    while (stack->s_top)
        msg_stack_pop(stack);
}

} // namespace qor
