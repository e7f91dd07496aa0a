/*
** core/legacy/legacy_inout.cpp
** The older names of inlets and outlets: inlets that forward one message
** under another selector, numbered int and float inlets, typed outlets,
** and sending a list of atoms as whatever message it makes.
*/
#include "core/messaging/inout_internal.h"
#include "qor/legacy.h"
#include "qor/post.h"
#include "qor/symbol.h"

namespace {

// Turns the older constructor calls into c_inlet_new and c_outlet_new calls, and a bare atom list
// into the outlet call that fits it. Type and selector text becomes a symbol on the way, with null
// text passed on as a null symbol, while the numbered and typed variants take ready symbols from
// inout_syms. Nothing is kept here between calls.
symbol *sym_or_null(const char *text) { return text ? gensym(text) : nullptr; }

// names is indexed by n itself, so slot 0 is not used; the range check has to come before the
// lookup, and a bad n gives null and no inlet.
inlet *numbered(void *x, qlong n, symbol *type, symbol *const names[10]) {
    if (n < 1 || n > 9) {
        error("- external object error:");
        error("inlet %ld out of range", static_cast<long>(n));
        return nullptr;
    }
    return c_inlet_new(x, x, type, names[n]);
}

} // namespace

extern "C" {

inlet *inlet_new(void *x, const char *selector) {
    symbol *s = sym_or_null(selector);
    return c_inlet_new(x, x, s, s);
}

inlet *inlet4(void *x, void *target, const char *selector, const char *methodname) {
    return c_inlet_new(x, target, sym_or_null(selector), sym_or_null(methodname));
}

inlet *intin(void *x, qlong n) {
    const qor::InoutSymbols &s = qor::inout_syms();
    return numbered(x, n, s.int_, s.in);
}

inlet *floatin(void *x, qlong n) {
    const qor::InoutSymbols &s = qor::inout_syms();
    return numbered(x, n, s.float_, s.ft);
}

outlet *outlet_new(void *x, const char *type) { return c_outlet_new(x, sym_or_null(type)); }

outlet *bangout(void *x) { return c_outlet_new(x, qor::inout_syms().bang); }

outlet *intout(void *x) { return c_outlet_new(x, qor::inout_syms().int_); }

outlet *floatout(void *x) { return c_outlet_new(x, qor::inout_syms().float_); }

outlet *listout(void *x) { return c_outlet_new(x, qor::inout_syms().list); }

// The atom 5 goes out as an int, 5 6 as a list, the symbol foo alone as message foo, and foo 1 2
// as foo with two arguments.
qlong outlet_atoms(outlet *x, qlong argc, atom *argv) {
    if (argc <= 0 || !argv)
        return 0;
    const atom &first = argv[0];
    if (argc == 1) {
        switch (first.a_type) {
        case ATOM_LONG:
            return outlet_int(x, first.a_w.w_long);
        case ATOM_FLOAT:
            return outlet_float(x, first.a_w.w_float);
        case ATOM_SYM:
            return outlet_anything(x, first.a_w.w_sym, 0, nullptr);
        default:
            return 0;
        }
    }
    // Only the first atom decides, so 1 foo 2.5 is a list as well.
    if (first.a_type == ATOM_LONG || first.a_type == ATOM_FLOAT)
        return outlet_list(x, qor::inout_syms().list, argc, argv);
    if (first.a_type == ATOM_SYM)
        return outlet_anything(x, first.a_w.w_sym, argc - 1, argv + 1);
    return 0;
}

} // extern "C"
