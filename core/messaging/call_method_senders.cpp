/*
** core/messaging/call_method_senders.cpp
** Typed messages sent from C values: one value, an array of values, text,
** a message buffer, an object's or an attribute's value, or a format
** string, each turned into atoms and sent with object_method_typed.
*/
#include "core/messaging/call_method.h"
#include "qor/message.h"

namespace qor {
namespace {

// Single values travel as a list of one atom that lives in this frame, so the address given to
// object_method_typed is good just until the send returns.
qerr send_one(void *x, symbol *s, atom a, atom *rv) { return object_method_typed(x, s, 1, &a, rv); }

atom long_atom(qlong v) {
    atom a{};
    atom_setlong(&a, v);
    return a;
}

// Serves both the float and the double sender: a float widens to double without loss, so both go
// out by the same path.
atom float_atom(double v) {
    atom a{};
    atom_setfloat(&a, v);
    return a;
}

// Sends n values converted by an array setter.
template <typename T>
qerr send_array(void *x, symbol *s, qlong n, const T *values, atom *rv,
                qerr (*set)(qlong, atom *, qlong, const T *)) {
    // The list is filled completely before the message goes out. Null values turn n into 0, so the
    // message is sent with no arguments instead of being dropped. The same list is released after
    // the send, whatever the send returned.
    return with_atoms(
        values ? n : 0, [&](atom *list, qlong count) { set(count, list, count, values); },
        [&](qlong count, atom *list) { return object_method_typed(x, s, count, list, rv); });
}

// An error from make stops the message and is what the caller gets; otherwise the caller gets the
// result of the send. That means a returned error alone does not tell whether the receiver was
// reached.
template <typename Make> qerr send_made(void *x, symbol *s, atom *rv, Make make) {
    return with_made_atoms(
        make, [&](qlong count, atom *list) { return object_method_typed(x, s, count, list, rv); });
}

} // namespace
} // namespace qor

extern "C" {

// The unsigned step makes the receiver see 0 to 255, so a byte of 0xFF is sent as 255 and not as
// -1.
qerr object_method_char(void *x, symbol *s, char value, atom *rv) {
    return qor::send_one(x, s, qor::long_atom(static_cast<unsigned char>(value)), rv);
}

qerr object_method_long(void *x, symbol *s, qlong value, atom *rv) {
    return qor::send_one(x, s, qor::long_atom(value), rv);
}

qerr object_method_float(void *x, symbol *s, float value, atom *rv) {
    return qor::send_one(x, s, qor::float_atom(value), rv);
}

qerr object_method_double(void *x, symbol *s, double value, atom *rv) {
    return qor::send_one(x, s, qor::float_atom(value), rv);
}

qerr object_method_sym(void *x, symbol *s, symbol *value, atom *rv) {
    atom a{};
    atom_setsym(&a, value);
    return qor::send_one(x, s, a, rv);
}

qerr object_method_obj(void *x, symbol *s, object *value, atom *rv) {
    atom a{};
    atom_setobj(&a, value);
    return qor::send_one(x, s, a, rv);
}

// n counts elements, and each char becomes an atom of its own. The length comes from n alone, so a
// zero byte does not end the array.
qerr object_method_char_array(void *x, symbol *s, qlong n, const char *values, atom *rv) {
    return qor::send_array(x, s, n, values, rv, atom_setchar_array);
}

qerr object_method_long_array(void *x, symbol *s, qlong n, const qlong *values, atom *rv) {
    return qor::send_array(x, s, n, values, rv, atom_setlong_array);
}

qerr object_method_float_array(void *x, symbol *s, qlong n, const float *values, atom *rv) {
    return qor::send_array(x, s, n, values, rv, atom_setfloat_array);
}

qerr object_method_double_array(void *x, symbol *s, qlong n, const double *values, atom *rv) {
    return qor::send_array(x, s, n, values, rv, atom_setdouble_array);
}

qerr object_method_sym_array(void *x, symbol *s, qlong n, symbol *const *values, atom *rv) {
    return qor::send_array(x, s, n, values, rv, atom_setsym_array);
}

// The object pointers are read during the call, and the caller keeps ownership of the array.
qerr object_method_obj_array(void *x, symbol *s, qlong n, object *const *values, atom *rv) {
    return qor::send_array(x, s, n, values, rv, atom_setobj_array);
}

qerr object_method_parse(void *x, symbol *s, const char *text, atom *rv) {
    return qor::send_made(x, s, rv,
                          [&](qlong *n, atom **list) { return atom_setparse(n, list, text); });
}

qerr object_method_binbuf(void *x, symbol *s, struct binbuf *b, atom *rv) {
    return qor::send_made(x, s, rv,
                          [&](qlong *n, atom **list) { return atom_setbinbuf(n, list, b); });
}

// attrname comes before obj here, and the same order is passed on to atom_setattrval.
qerr object_method_attrval(void *x, symbol *s, symbol *attrname, object *obj, atom *rv) {
    return qor::send_made(
        x, s, rv, [&](qlong *n, atom **list) { return atom_setattrval(n, list, attrname, obj); });
}

qerr object_method_objval(void *x, symbol *s, object *obj, atom *rv) {
    return qor::send_made(x, s, rv,
                          [&](qlong *n, atom **list) { return atom_setobjval(n, list, obj); });
}

qerr object_method_format(void *x, symbol *s, atom *rv, const char *format, ...) {
    va_list args;
    va_start(args, format);
    // The one pass over args happens inside this call, before the message is sent. A method
    // reached by the send therefore cannot disturb the argument reading.
    qerr err = qor::send_made(
        x, s, rv, [&](qlong *n, atom **list) { return atom_setformat_va(n, list, format, args); });
    // Reached on failure as well, since send_made reports errors by value and err carries them
    // past this point.
    va_end(args);
    return err;
}

} // extern "C"
