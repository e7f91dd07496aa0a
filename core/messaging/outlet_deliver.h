/*
** core/messaging/outlet_deliver.h
** The frame every send from an outlet shares: disabled outlets, the
** overflow state, the proxy inlet number and the stack guard, around a
** walk of the connection list that serves one connection at a time.
*/
#pragma once

#include "core/messaging/inout_internal.h"
#include "core/objects/object_internal.h"

struct msg_stack;

namespace qor {

inline bool owner_has_proxies(const object *owner) {
    return owner && (object_classrecord(owner)->c_flags & CLASS_FLAG_PROXY_OWNER);
}

inline bool overflow_pending() { return g_insideoverflow.load(std::memory_order_relaxed) != 0; }

/* The message debugger's hooks (core/messaging/msgdebug_outlet.cpp), reached only
   while debugging is on. debug_enter answers false when the call must
   return without delivering, else the stack to record on (or null). */
extern std::atomic<bool> g_msgdebug_on;
bool debug_enter(outlet *x, DeliveryRecord *r, symbol *selector, qlong argc, atom *argv,
                 struct msg_stack **stack);
bool debug_target(struct msg_stack *stack, dll *n); // false: stop walking
void debug_leave(struct msg_stack *stack, outlet *x, DeliveryRecord *r);
void debug_overflow(struct msg_stack *stack);

// Steps 1 to 12 of a send; serve(node) delivers to one connection.
template <typename Serve>
__attribute__((always_inline)) inline qlong deliver(outlet *x, symbol *selector, qlong argc,
                                                    atom *argv, Serve serve) {
    if (!x || (x->o_flags & OUTLET_FLAG_SLOWPATH)) [[unlikely]] {
        if (!x || (x->o_flags & OUTLET_FLAG_DISABLED))
            return 0;
        outlet_cache_record(x, selector, argc, argv);
    }
    object *owner = x->o_owner;
    DeliveryRecord *r = t_delivery;
    if (!r) [[unlikely]] {
        r = delivery_record();
        if (!r)
            return 0;
    }
    if (overflow_pending()) [[unlikely]] {
        if (delivery_blocked(r, owner))
            return 0;
    }
    struct msg_stack *debugging = nullptr;
    if (g_msgdebug_on.load(std::memory_order_relaxed)) [[unlikely]] {
        if (!debug_enter(x, r, selector, argc, argv, &debugging))
            return 0;
    }
    const bool proxied = owner_has_proxies(owner);
    const qlong saved = proxied ? proxy_enteroutlet_formaster(owner) : 0;
    r->depth++;
#ifndef NDEBUG
    SendFrame frame{x, nullptr};
    send_frame_push(&frame);
    x->o_sending.fetch_add(1, std::memory_order_acq_rel);
#endif
    qlong sent = 1;
    if (reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) > r->stacklimit) [[likely]] {
        for (dll *n = x->o_connections; n;) {
            dll *following = n->d_prev;
            if (debugging && !debug_target(debugging, n)) [[unlikely]]
                break;
            serve(n);
            if (overflow_pending()) [[unlikely]] {
                if (delivery_blocked(r, owner))
                    break;
            }
            n = following;
        }
    } else {
        if (debugging) [[unlikely]]
            debug_overflow(debugging);
        debugging = nullptr;
        r->overflow_owner = owner;
        r->overflowed = 1;
        g_insideoverflow.fetch_add(1);
        sent = 0;
    }
#ifndef NDEBUG
    x->o_sending.fetch_sub(1, std::memory_order_acq_rel);
    send_frame_pop(&frame);
#endif
    if (debugging) [[unlikely]]
        debug_leave(debugging, x, r);
    if (proxied)
        proxy_exitoutlet_formaster(owner, saved);
    if (--r->depth == 0 && r->overflowed) [[unlikely]]
        delivery_finish_overflow(r);
    return sent;
}

// A send whose message the debugger does not record.
template <typename Serve>
__attribute__((always_inline)) inline qlong deliver(outlet *x, Serve serve) {
    return deliver(x, nullptr, 0, nullptr, serve);
}

} // namespace qor
