/*
** core/messaging/outlet_send.cpp
** Sending from an outlet: how each kind of message serves one connection
** inside the common frame, and list delivery to one object. The common
** path takes no lock and allocates nothing.
*/
#include "core/messaging/dispatch.h"
#include "core/messaging/outlet_deliver.h"
#include "qor/message.h"

namespace qor {
namespace {

using BangFn = void *(*)(object *);
using IntFn = void *(*)(object *, qlong);
using FloatFn = void *(*)(object *, double);
using GimmeFn = void *(*)(object *, symbol *, qlong, atom *);

void notify_monitors(dll *n, symbol *s, qlong argc, atom *argv) {
    dll_notify(n, inout_syms().monitor, s, reinterpret_cast<void *>(argc), argv);
}

// The entry an undeclared outlet finds for bang, int or float; null when
// the destination has none under exactly that selector.
method lookup_exact(object *d, symbol *s) {
    messlist *m = object_mess(d, s);
    return m && m->m_sym == s ? m->m_fun : nullptr;
}

messlist *list_entry(object *x, symbol *list) {
    if (receiver_kind(x) == Receiver::Class) {
        messlist *m = object_mess(x, list);
        return m && m->m_sym == list ? m : nullptr;
    }
    return getml(x, list);
}

void spread(object *x, qlong argc, atom *argv) {
    const InoutSymbols &s = inout_syms();
    inlet *chain = reinterpret_cast<inlet *>(x->o_inlet);
    if (chain && is_obex_container(chain))
        chain = nullptr;
    for (qlong i = 1; i < argc && chain; i++, chain = chain->i_next) {
        if (argv[i].a_type == ATOM_LONG)
            inlet_int(chain, argv[i].a_w.w_long);
        else if (argv[i].a_type == ATOM_FLOAT)
            inlet_float(chain, argv[i].a_w.w_float);
    }
    if (argv[0].a_type == ATOM_LONG)
        as_fn<IntFn>(getfn(x, s.int_))(x, argv[0].a_w.w_long);
    else if (argv[0].a_type == ATOM_FLOAT)
        as_fn<FloatFn>(getfn(x, s.float_))(x, argv[0].a_w.w_float);
}

// The value of an int or float message as the atom the message debugger
// and monitors are given.
inline atom value_atom(qlong value) { return atom{ATOM_LONG, {.w_long = value}}; }
inline atom value_atom(double value) { return atom{ATOM_FLOAT, {.w_float = value}}; }

template <typename... Value> void notify_value(dll *n, symbol *s, Value... value) {
    if constexpr (sizeof...(Value) == 0) {
        notify_monitors(n, s, 0, nullptr);
    } else {
        atom copy = value_atom(value...);
        notify_monitors(n, s, 1, &copy);
    }
}

// Bang, int and float share one shape: the cached method or the one of
// exactly that selector, the monitors, then the call.
template <typename Fn, typename... Value>
__attribute__((always_inline)) inline void serve_scalar(dll *n, bool cached, symbol *s,
                                                        Value... value) {
    method fn = cached ? n->d_data.fn : lookup_exact(n->d_target, s);
    if (!fn) [[unlikely]] {
        nomess(n->d_target, s);
        return;
    }
    if (n->d_flags & DLL_FLAG_MONITOR) [[unlikely]]
        notify_value(n, s, value...);
    as_fn<Fn>(fn)(n->d_target, value...);
}

// A cached connection whose method is missing or that monitors watch,
// kept out of the plain walk so that the walk holds less across its calls.
template <typename Fn, typename... Value>
__attribute__((noinline)) void serve_watched(dll *n, symbol *s, Value... value) {
    serve_scalar<Fn>(n, true, s, value...);
}

// The whole frame, for every case the plain walk below leaves to it.
template <typename Fn, typename... Value>
__attribute__((noinline)) qlong send_scalar_framed(outlet *x, symbol *s, Value... value) {
    const bool cached = x && x->o_type == s;
    if constexpr (sizeof...(Value) == 0) {
        return deliver(x, s, 0, nullptr, [=](dll *n) { serve_scalar<Fn>(n, cached, s); });
    } else {
        atom recorded = value_atom(value...);
        return deliver(x, s, 1, &recorded,
                       [=](dll *n) { serve_scalar<Fn>(n, cached, s, value...); });
    }
}

// Where this call's frame lies, for the stack guard, without making the
// call keep a frame pointer for the question.
__attribute__((always_inline)) inline uintptr_t stack_here() {
#if defined(__x86_64__)
    uintptr_t sp;
    __asm__("mov %%rsp, %0" : "=r"(sp));
    return sp;
#elif defined(__aarch64__)
    uintptr_t sp;
    __asm__("mov %0, sp" : "=r"(sp));
    return sp;
#else
    return reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
#endif
}

// A declared outlet sending its own kind while nothing watches or limits
// the send (no overflow being unwound, no debugger, no proxy inlet number
// to hide, stack to spare) is the same frame with its idle steps left out.
// It is the hop of almost every patch line, so it keeps only what the
// walk needs across each call.
template <typename Fn, typename... Value>
__attribute__((always_inline)) inline qlong send_scalar(outlet *x, symbol *s, Value... value) {
    if (!x || x->o_type != s || (x->o_flags & OUTLET_FLAG_SLOWPATH)) [[unlikely]]
        return send_scalar_framed<Fn>(x, s, value...);
    object *owner = x->o_owner;
    DeliveryRecord *r = t_delivery;
    if (!r || overflow_pending() || g_msgdebug_on.load(std::memory_order_relaxed) ||
        owner_has_proxies(owner) || stack_here() <= r->stacklimit) [[unlikely]]
        return send_scalar_framed<Fn>(x, s, value...);
    r->depth++;
#ifndef NDEBUG
    SendFrame frame{x, nullptr};
    send_frame_push(&frame);
    x->o_sending.fetch_add(1, std::memory_order_acq_rel);
#endif
    for (dll *n = x->o_connections; n;) {
        dll *following = n->d_prev;
        method fn = n->d_data.fn;
        if (!fn || (n->d_flags & DLL_FLAG_MONITOR)) [[unlikely]]
            serve_watched<Fn>(n, s, value...);
        else
            as_fn<Fn>(fn)(n->d_target, value...);
        if (overflow_pending()) [[unlikely]] {
            if (delivery_blocked(r, owner))
                break;
        }
        n = following;
    }
#ifndef NDEBUG
    x->o_sending.fetch_sub(1, std::memory_order_acq_rel);
    send_frame_pop(&frame);
#endif
    if (--r->depth == 0 && r->overflowed) [[unlikely]]
        delivery_finish_overflow(r);
    return 1;
}

} // namespace
} // namespace qor

using namespace qor;

extern "C" {

qlong outlet_bang(outlet *x) { return send_scalar<BangFn>(x, inout_syms().bang); }

qlong outlet_int(outlet *x, qlong value) { return send_scalar<IntFn>(x, inout_syms().int_, value); }

qlong outlet_float(outlet *x, double value) {
    return send_scalar<FloatFn>(x, inout_syms().float_, value);
}

qlong outlet_list(outlet *x, symbol *selector, qlong argc, atom *argv) {
    return deliver(x, selector, argc, argv, [=](dll *n) {
        if (n->d_flags & DLL_FLAG_MONITOR) [[unlikely]]
            notify_monitors(n, inout_syms().list, argc, argv);
        stdlist(n->d_target, selector, argc, argv);
    });
}

static qlong send_anything(outlet *x, symbol *selector, qlong argc, atom *argv, qlong exact) {
    return deliver(x, selector, argc, argv, [=](dll *n) {
        messlist *m = typedmess_lookup(n->d_target, selector, exact);
        if (!m)
            return;
        if (n->d_flags & DLL_FLAG_MONITOR) [[unlikely]]
            notify_monitors(n, selector, argc, argv);
        typedmess_fun(n->d_target, m, selector, argc, argv);
    });
}

qlong outlet_anything(outlet *x, symbol *selector, qlong argc, atom *argv) {
    if (selector == inout_syms().list)
        return outlet_list(x, selector, argc, argv);
    return send_anything(x, selector, argc, argv, 0);
}

qlong outlet_anything_exact(outlet *x, symbol *selector, qlong argc, atom *argv) {
    return send_anything(x, selector, argc, argv, 1);
}

void stdlist(object *x, symbol *selector, qlong argc, atom *argv) {
    if (argc <= 0 || !argv || !object_isvalid(x))
        return;
    const InoutSymbols &s = inout_syms();
    if (receiver_kind(x) == Receiver::Class && object_classrecord(x)->c_headerkind != 0) {
        as_fn<GimmeFn>(getfn(x, s.list))(x, s.list, argc, argv);
        return;
    }
    if (messlist *m = list_entry(x, s.list)) {
        typedmess_fun(x, m, selector ? selector : s.list, argc, argv);
        return;
    }
    spread(x, argc, argv);
}

void stdfloat(object *x, double value) {
    as_fn<IntFn>(getfn(x, inout_syms().int_))(x, truncate_float(value));
}

void nomess(object *x, symbol *selector) {
    if (object_isvalid(x) && selector)
        dispatch_post(POST_KIND_ERROR, x, "doesn't understand \"%s\"", selector->name);
    else if (object_isvalid(x))
        error("bad message");
    else
        error("bad receiver");
}

} // extern "C"
