/*
** core/messaging/inlet_receive.cpp
** What an inlet does with what arrives: pass it on to its destination,
** converting int and float into each other when it declares one of them,
** or refuse it; and the check it answers when an outlet connects.
*/
#include "core/messaging/dispatch.h"
#include "core/messaging/inout_internal.h"
#include "qor/message.h"

#include <cmath>
#include <cstdint>

namespace qor {
namespace {

using BangFn = void *(*)(object *);
using IntFn = void *(*)(object *, qlong);
using FloatFn = void *(*)(object *, double);
using FixfixFn = void *(*)(object *, qlong, qlong);
using GimmeFn = void *(*)(object *, symbol *, qlong, atom *);

// The format must contain exactly one %s, which receives the selector text. The message is posted
// for the owner, not for the inlet.
void wrong(inlet *x, const char *fmt, symbol *s) {
    dispatch_post(POST_KIND_ERROR, x->i_owner, fmt, selector_text(s));
}

// typedmess takes a 16-bit count. Clamping sends the first 32767 atoms of a 40000-atom list, where
// a plain cast would wrap to -25536.
int16_t short_count(qlong argc) {
    return argc < 0 ? 0 : argc > INT16_MAX ? INT16_MAX : static_cast<int16_t>(argc);
}

// Truncation toward zero; NaN gives 0 and a float beyond the range of a
// long saturates, where a plain cast would be undefined.
qlong float_to_long(double v) {
    // NaN has to be caught first: both range comparisons are false for it, so it would reach the
    // cast.
    if (std::isnan(v))
        return 0;
    // As a double this literal rounds up to 2^63, the first value too large for a long, so >=
    // catches exactly what the cast cannot hold. Inside the range 2.9 gives 2 and -2.9 gives -2.
    if (v >= 9223372036854775807.0)
        return INT64_MAX;
    if (v <= -9223372036854775808.0)
        return INT64_MIN;
    return static_cast<qlong>(v);
}

} // namespace

// The pattern of the receiving methods: a matching i_selector calls the stored i_method, another
// selector is refused with an error, and a null selector forwards the message to the destination's
// own method, looked up on every call.
void *inlet_bang_method(inlet *x) {
    const InoutSymbols &s = inout_syms();
    if (x->i_selector == s.bang)
        as_fn<BangFn>(x->i_method)(x->i_destination);
    else if (x->i_selector)
        wrong(x, "inlet: bang: wrong message %s", x->i_selector);
    else
        as_fn<BangFn>(getfn(x->i_destination, s.bang))(x->i_destination);
    return nullptr;
}

// An inlet declaring float gets the number converted first, because its method takes a double: 5
// arrives as 5.0.
void *inlet_int_method(inlet *x, qlong v) {
    const InoutSymbols &s = inout_syms();
    if (x->i_selector == s.int_)
        as_fn<IntFn>(x->i_method)(x->i_destination, v);
    else if (x->i_selector == s.float_)
        as_fn<FloatFn>(x->i_method)(x->i_destination, static_cast<double>(v));
    else if (x->i_selector)
        wrong(x, "inlet: int: wrong message or type %s", x->i_selector);
    else
        as_fn<IntFn>(getfn(x->i_destination, s.int_))(x->i_destination, v);
    return nullptr;
}

// The reverse conversion goes through float_to_long, so an inlet declaring int receives -2 for
// -2.7.
void *inlet_float_method(inlet *x, double v) {
    const InoutSymbols &s = inout_syms();
    if (x->i_selector == s.float_)
        as_fn<FloatFn>(x->i_method)(x->i_destination, v);
    else if (x->i_selector == s.int_)
        as_fn<IntFn>(x->i_method)(x->i_destination, float_to_long(v));
    else if (x->i_selector)
        wrong(x, "inlet: float: wrong message or type %s", x->i_selector);
    else
        as_fn<FloatFn>(getfn(x->i_destination, s.float_))(x->i_destination, v);
    return nullptr;
}

void *inlet_fixfix_method(inlet *x, qlong a, qlong b) {
    const InoutSymbols &s = inout_syms();
    if (x->i_selector == s.fixfix)
        as_fn<FixfixFn>(x->i_method)(x->i_destination, a, b);
    else if (x->i_selector)
        wrong(x, "inlet: fixfix: wrong message or type %s", x->i_selector);
    else
        as_fn<FixfixFn>(getfn(x->i_destination, s.fixfix))(x->i_destination, a, b);
    return nullptr;
}

// The incoming selector is ignored and the list symbol is sent in its place. A declared list
// method gets the full count, while the typedmess path gets it clamped by short_count.
void *inlet_list_method(inlet *x, symbol *, qlong argc, atom *argv) {
    const InoutSymbols &s = inout_syms();
    if (x->i_selector == s.list)
        as_fn<GimmeFn>(x->i_method)(x->i_destination, s.list, argc, argv);
    else if (x->i_selector)
        dispatch_post(POST_KIND_ERROR, x->i_owner, "inlet: list: wrong message or type");
    else
        typedmess(x->i_destination, s.list, short_count(argc), argv);
    return nullptr;
}

// Without a selector the message goes through typedmess, which finds the entry and converts the
// atoms. With one, only that exact selector passes, and the stored method is called with the atoms
// unconverted.
void *inlet_anything_method(inlet *x, symbol *sel, qlong argc, atom *argv) {
    if (!x->i_selector)
        typedmess(x->i_destination, sel, short_count(argc), argv);
    else if (sel == x->i_selector)
        as_fn<GimmeFn>(x->i_method)(x->i_destination, sel, argc, argv);
    else
        dispatch_post(POST_KIND_ERROR, x->i_owner, "inlet: wrong message or type");
    return nullptr;
}

// Returns 0 to accept a connection of the given type; an inlet with a selector answers 1 to refuse
// it.
qlong inlet_checkin(inlet *x, symbol *type) {
    const InoutSymbols &s = inout_syms();
    symbol *sel = x->i_selector;
    if (!sel) {
        // An inlet without a selector leaves the decision to its destination. A destination
        // without a checkin method accepts everything.
        method check = zgetfn(x->i_destination, s.checkin);
        if (!check)
            return 0;
        auto answer = as_fn<void *(*)(object *, symbol *)>(check)(x->i_destination, type);
        return reinterpret_cast<qlong>(answer);
    }
    if (type == sel)
        return 0;
    // int and float inlets take each other's type, as the receiving methods convert between them.
    // With an int selector, float gives 0 and bang gives 1.
    const bool numeric = sel == s.int_ || sel == s.float_;
    if (numeric && (type == s.int_ || type == s.float_ || type == s.list))
        return 0;
    return 1;
}

// Accepts an inlet or any other object, which suits inlet_nth returning the owner itself for index
// 0. Other objects get their own int method called directly; null is ignored.
void inlet_int(inlet *x, qlong value) {
    if (is_inlet(x))
        inlet_int_method(x, value);
    else if (x)
        as_fn<IntFn>(getfn(reinterpret_cast<object *>(x), inout_syms().int_))(
            reinterpret_cast<object *>(x), value);
}

void inlet_float(inlet *x, double value) {
    if (is_inlet(x))
        inlet_float_method(x, value);
    else if (x)
        as_fn<FloatFn>(getfn(reinterpret_cast<object *>(x), inout_syms().float_))(
            reinterpret_cast<object *>(x), value);
}

} // namespace qor
