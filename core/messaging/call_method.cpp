/*
** core/messaging/call_method.cpp
** Typed calls of a method function already looked up: the same atoms as
** the typed senders make, handed straight to the function as
** fn(x, s, argc, argv, rv).
*/
#include "core/messaging/call_method.h"
#include "core/messaging/dispatch.h"

namespace qor {
namespace {

using TypedFunction = void *(*)(void *x, symbol *s, qlong argc, atom *argv, atom *rv);

// Every call in this file ends here. The function's pointer-sized return value is read back as the
// error code. The casts hide the real signature from the compiler, so fn must have the
// TypedFunction shape and return a qerr.
qerr call_list(method fn, void *x, symbol *s, qlong argc, atom *argv, atom *rv) {
    // A null fn is caught this late even for the array and text forms: their atoms are built
    // first, then released by the helper as the error travels back.
    if (!fn)
        return QERR_BADARG;
    return reinterpret_cast<qerr>(function_cast<TypedFunction>(fn)(x, s, argc, argv, rv));
}

// The atom is taken by value, so argv points at this frame's copy. It ends with the call, and a
// method that wants to keep the argument has to copy it.
qerr call_one(method fn, void *x, symbol *s, atom a, atom *rv) {
    return call_list(fn, x, s, 1, &a, rv);
}

// T is deduced from both values and set, so pairing an array with the setter of another element
// type fails to compile.
template <typename T>
qerr call_array(method fn, void *x, symbol *s, qlong n, const T *values, atom *rv,
                qerr (*set)(qlong, atom *, qlong, const T *)) {
    // A null array counts as empty whatever n says, and with_atoms raises a negative n to 0.
    // Either way the method is still called, with argc 0. If no list can be had, QERR_OUTOFMEM
    // comes back and the method is not called.
    return with_atoms(
        values ? n : 0, [&](atom *list, qlong count) { set(count, list, count, values); },
        [&](qlong count, atom *list) { return call_list(fn, x, s, count, list, rv); });
}

// make runs before the method. If it fails, its error is returned and the method is not called; a
// list it left behind is freed in both cases. The atoms therefore last no longer than the call.
template <typename Make> qerr call_made(method fn, void *x, symbol *s, atom *rv, Make make) {
    return with_made_atoms(
        make, [&](qlong count, atom *list) { return call_list(fn, x, s, count, list, rv); });
}

} // namespace
} // namespace qor

extern "C" {

// The caller's list goes through as it is: argc and argv are neither checked nor copied, so what
// the method writes to argv shows in the caller's array.
qerr call_method_typed(method fn, void *x, symbol *s, qlong argc, atom *argv, atom *rv) {
    return qor::call_list(fn, x, s, argc, argv, rv);
}

qerr call_method_char(method fn, void *x, symbol *s, char value, atom *rv) {
    atom a{};
    // Going through unsigned char keeps bytes above 127 positive: 0xE9 arrives as 233, not as -23
    // where char is signed.
    atom_setlong(&a, static_cast<unsigned char>(value));
    return qor::call_one(fn, x, s, a, rv);
}

qerr call_method_long(method fn, void *x, symbol *s, qlong value, atom *rv) {
    atom a{};
    atom_setlong(&a, value);
    return qor::call_one(fn, x, s, a, rv);
}

qerr call_method_float(method fn, void *x, symbol *s, float value, atom *rv) {
    atom a{};
    atom_setfloat(&a, value);
    return qor::call_one(fn, x, s, a, rv);
}

qerr call_method_double(method fn, void *x, symbol *s, double value, atom *rv) {
    atom a{};
    atom_setfloat(&a, value);
    return qor::call_one(fn, x, s, a, rv);
}

qerr call_method_sym(method fn, void *x, symbol *s, symbol *value, atom *rv) {
    atom a{};
    atom_setsym(&a, value);
    return qor::call_one(fn, x, s, a, rv);
}

qerr call_method_obj(method fn, void *x, symbol *s, object *value, atom *rv) {
    atom a{};
    atom_setobj(&a, value);
    return qor::call_one(fn, x, s, a, rv);
}

qerr call_method_char_array(method fn, void *x, symbol *s, qlong n, const char *values, atom *rv) {
    return qor::call_array(fn, x, s, n, values, rv, atom_setchar_array);
}

qerr call_method_long_array(method fn, void *x, symbol *s, qlong n, const qlong *values, atom *rv) {
    return qor::call_array(fn, x, s, n, values, rv, atom_setlong_array);
}

qerr call_method_float_array(method fn, void *x, symbol *s, qlong n, const float *values,
                             atom *rv) {
    return qor::call_array(fn, x, s, n, values, rv, atom_setfloat_array);
}

qerr call_method_double_array(method fn, void *x, symbol *s, qlong n, const double *values,
                              atom *rv) {
    return qor::call_array(fn, x, s, n, values, rv, atom_setdouble_array);
}

// T becomes symbol * here, so values is a read-only array of symbol pointers, while the symbols
// themselves are not const.
qerr call_method_sym_array(method fn, void *x, symbol *s, qlong n, symbol *const *values,
                           atom *rv) {
    return qor::call_array(fn, x, s, n, values, rv, atom_setsym_array);
}

qerr call_method_obj_array(method fn, void *x, symbol *s, qlong n, object *const *values,
                           atom *rv) {
    return qor::call_array(fn, x, s, n, values, rv, atom_setobj_array);
}

// The lambda may capture text by reference because it runs before call_made returns; nothing holds
// on to it afterwards.
qerr call_method_parse(method fn, void *x, symbol *s, const char *text, atom *rv) {
    return qor::call_made(fn, x, s, rv,
                          [&](qlong *n, atom **list) { return atom_setparse(n, list, text); });
}

qerr call_method_binbuf(method fn, void *x, symbol *s, struct binbuf *b, atom *rv) {
    return qor::call_made(fn, x, s, rv,
                          [&](qlong *n, atom **list) { return atom_setbinbuf(n, list, b); });
}

qerr call_method_attrval(method fn, void *x, symbol *s, symbol *attrname, object *obj, atom *rv) {
    return qor::call_made(fn, x, s, rv, [&](qlong *n, atom **list) {
        return atom_setattrval(n, list, attrname, obj);
    });
}

qerr call_method_objval(method fn, void *x, symbol *s, object *obj, atom *rv) {
    return qor::call_made(fn, x, s, rv,
                          [&](qlong *n, atom **list) { return atom_setobjval(n, list, obj); });
}

// rv stands before format because the variable arguments have to follow the last named parameter.
qerr call_method_format(method fn, void *x, symbol *s, atom *rv, const char *format, ...) {
    va_list args;
    va_start(args, format);
    // args is captured by reference and used up by one formatting pass. That works because
    // with_made_atoms calls make exactly once; a second pass would need its own va_copy.
    qerr err = qor::call_made(fn, x, s, rv, [&](qlong *n, atom **list) {
        return atom_setformat_va(n, list, format, args);
    });
    // va_end must run in the function that ran va_start, so the result waits in err instead of
    // being returned directly.
    va_end(args);
    return err;
}

} // extern "C"
