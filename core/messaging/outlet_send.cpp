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

// Bang, int and float share one shape: the cached method or the one of
// exactly that selector, the monitors, then the call. `recorded` is the
// value as an atom (null for bang) for the message debugger and monitors.
template <typename Fn, typename... Value>
__attribute__((always_inline)) inline qlong send_scalar(outlet *x, symbol *s, atom *recorded,
                                                        Value... value) {
    const bool cached = x && x->o_type == s;
    const qlong argc = recorded ? 1 : 0;
    return deliver(x, s, argc, recorded, [=](dll *n) {
        method fn = cached ? n->d_data.fn : lookup_exact(n->d_target, s);
        if (!fn) [[unlikely]] {
            nomess(n->d_target, s);
            return;
        }
        if (n->d_flags & DLL_FLAG_MONITOR) [[unlikely]] {
            atom copy = recorded ? *recorded : atom{};
            notify_monitors(n, s, argc, recorded ? &copy : nullptr);
        }
        as_fn<Fn>(fn)(n->d_target, value...);
    });
}

} // namespace
} // namespace qor

using namespace qor;

extern "C" {

qlong outlet_bang(outlet *x) { return send_scalar<BangFn>(x, inout_syms().bang, nullptr); }

qlong outlet_int(outlet *x, qlong value) {
    atom recorded{ATOM_LONG, {.w_long = value}};
    return send_scalar<IntFn>(x, inout_syms().int_, &recorded, value);
}

qlong outlet_float(outlet *x, double value) {
    atom recorded{ATOM_FLOAT, {.w_float = value}};
    return send_scalar<FloatFn>(x, inout_syms().float_, &recorded, value);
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
    as_fn<IntFn>(getfn(x, inout_syms().int_))(x, static_cast<qlong>(value));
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
