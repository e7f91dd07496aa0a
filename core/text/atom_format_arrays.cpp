/*
** core/text/atom_format_arrays.cpp
** Arrays of C values to atoms and back. Both directions convert what fits
** the destination and tell a short destination by their result.
*/
#include "core/text/atom_format.h"

namespace qor {
namespace {

// Converts min(capacity, n) items with `put`; -1 when capacity < n.
template <typename Put> qerr convert(qlong capacity, qlong n, bool pointers, Put put) {
    // Null pointers skip the conversion but do not affect the result, which depends on the two
    // sizes alone. With capacity 2 and n 3, two items are converted and the call still reports
    // QERR_GENERIC; with a null array and n within capacity it reports QERR_NONE and writes
    // nothing.
    if (pointers && capacity > 0 && n > 0) {
        qlong count = n < capacity ? n : capacity;
        for (qlong i = 0; i < count; i++)
            put(i);
    }
    return capacity < n ? QERR_GENERIC : QERR_NONE;
}

} // namespace
} // namespace qor

extern "C" {

// In the set functions the capacity counts atoms and comes first. Bytes are stored as 0 to 255,
// never as negative numbers.
qerr atom_setchar_array(qlong capacity, atom *atoms, qlong n, const char *values) {
    return qor::convert(capacity, n, atoms && values, [&](qlong i) {
        atom_setlong(&atoms[i], static_cast<unsigned char>(values[i]));
    });
}

qerr atom_setlong_array(qlong capacity, atom *atoms, qlong n, const qlong *values) {
    return qor::convert(capacity, n, atoms && values,
                        [&](qlong i) { atom_setlong(&atoms[i], values[i]); });
}

qerr atom_setplatformlong_array(qlong capacity, atom *atoms, qlong n, const long *values) {
    return qor::convert(capacity, n, atoms && values,
                        [&](qlong i) { atom_setlong(&atoms[i], values[i]); });
}

// Widening a float to a double is exact, so no range check is needed in this direction.
qerr atom_setfloat_array(qlong capacity, atom *atoms, qlong n, const float *values) {
    return qor::convert(capacity, n, atoms && values,
                        [&](qlong i) { atom_setfloat(&atoms[i], values[i]); });
}

qerr atom_setdouble_array(qlong capacity, atom *atoms, qlong n, const double *values) {
    return qor::convert(capacity, n, atoms && values,
                        [&](qlong i) { atom_setfloat(&atoms[i], values[i]); });
}

// Only the symbol pointers are handed on; no text is read or interned here.
qerr atom_setsym_array(qlong capacity, atom *atoms, qlong n, symbol *const *values) {
    return qor::convert(capacity, n, atoms && values,
                        [&](qlong i) { atom_setsym(&atoms[i], values[i]); });
}

qerr atom_setobj_array(qlong capacity, atom *atoms, qlong n, object *const *values) {
    return qor::convert(capacity, n, atoms && values,
                        [&](qlong i) { atom_setobj(&atoms[i], values[i]); });
}

qerr atom_setatom_array(qlong capacity, atom *atoms, qlong n, const atom *values) {
    // Copies whole atoms in rising order, so with overlapping arrays the result is right only when
    // the destination starts at or before the source.
    return qor::convert(capacity, n, atoms && values, [&](qlong i) { atoms[i] = values[i]; });
}

// In the get functions n counts the atoms and the capacity belongs to the C array, so the two
// sizes swap places compared with the set functions. Only the low byte of each integer is kept:
// 300 becomes 44.
qerr atom_getchar_array(qlong n, const atom *atoms, qlong capacity, char *values) {
    return qor::convert(capacity, n, atoms && values, [&](qlong i) {
        values[i] = static_cast<char>(static_cast<unsigned char>(atom_getlong(&atoms[i])));
    });
}

qerr atom_getlong_array(qlong n, const atom *atoms, qlong capacity, qlong *values) {
    return qor::convert(capacity, n, atoms && values,
                        [&](qlong i) { values[i] = atom_getlong(&atoms[i]); });
}

qerr atom_getplatformlong_array(qlong n, const atom *atoms, qlong capacity, long *values) {
    // Where long has 32 bits, values outside its range lose their upper bits without an error;
    // atom_getlong_array keeps them whole.
    return qor::convert(capacity, n, atoms && values,
                        [&](qlong i) { values[i] = static_cast<long>(atom_getlong(&atoms[i])); });
}

qerr atom_getfloat_array(qlong n, const atom *atoms, qlong capacity, float *values) {
    // A double too large for a float becomes an infinity of the same sign. NaN fails both range
    // tests in narrow_float and is converted as it is.
    return qor::convert(capacity, n, atoms && values,
                        [&](qlong i) { values[i] = qor::narrow_float(atom_getfloat(&atoms[i])); });
}

qerr atom_getdouble_array(qlong n, const atom *atoms, qlong capacity, double *values) {
    return qor::convert(capacity, n, atoms && values,
                        [&](qlong i) { values[i] = atom_getfloat(&atoms[i]); });
}

qerr atom_getsym_array(qlong n, const atom *atoms, qlong capacity, symbol **values) {
    return qor::convert(capacity, n, atoms && values,
                        [&](qlong i) { values[i] = atom_getsym(&atoms[i]); });
}

qerr atom_getobj_array(qlong n, const atom *atoms, qlong capacity, object **values) {
    return qor::convert(capacity, n, atoms && values, [&](qlong i) {
        values[i] = static_cast<object *>(atom_getobj(&atoms[i]));
    });
}

qerr atom_getatom_array(qlong n, const atom *atoms, qlong capacity, atom *values) {
    // The atoms are copied with their types as they are, with no conversion.
    return qor::convert(capacity, n, atoms && values, [&](qlong i) { values[i] = atoms[i]; });
}

} // extern "C"
