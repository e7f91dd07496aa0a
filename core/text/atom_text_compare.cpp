/*
** core/text/atom_text_compare.cpp
** Atoms as numbers without the symbol parsing of the accessors, and the
** equality that message text and dictionaries use: numbers by value
** across longs and floats, symbols by identity.
*/
#include "qor/atom.h"

#include <cmath>

namespace qor {
namespace {

// Truncation toward zero that saturates, so no double is undefined to
// convert; false for a NaN.
bool truncate_float(double v, qlong &out) {
    if (std::isnan(v))
        return false;
    if (v >= 9223372036854775807.0)
        out = INT64_MAX;
    else if (v <= -9223372036854775808.0)
        out = INT64_MIN;
    else
        out = static_cast<qlong>(v);
    return true;
}

// A float equals a long when it truncates to it and lies within a
// thousandth of it: 1.0005 equals 1, 1.01 does not.
bool long_equals_float(qlong l, double f) {
    // Beyond the range of longs truncation saturates and would match the
    // largest long.
    if (!(f >= -9223372036854775808.0 && f < 9223372036854775808.0))
        return false;
    qlong whole;
    if (!truncate_float(f, whole) || whole != l)
        return false;
    double magnitude = std::fabs(f);
    return magnitude - std::trunc(magnitude) < 0.001;
}

} // namespace
} // namespace qor

extern "C" {

qlong atom_toint(const atom *a) {
    if (!a)
        return 0;
    if (a->a_type == ATOM_LONG)
        return a->a_w.w_long;
    qlong v = 0;
    if (a->a_type == ATOM_FLOAT)
        qor::truncate_float(a->a_w.w_float, v);
    return v;
}

double atom_tofloat(const atom *a) {
    if (!a)
        return 0.0;
    if (a->a_type == ATOM_FLOAT)
        return a->a_w.w_float;
    if (a->a_type == ATOM_LONG)
        return static_cast<double>(a->a_w.w_long);
    return 0.0;
}

qlong atom_equal(const atom *a, const atom *b) {
    if (!a || !b)
        return 0;
    int ta = a->a_type, tb = b->a_type;
    if (ta == ATOM_LONG && tb == ATOM_LONG)
        return a->a_w.w_long == b->a_w.w_long;
    if (ta == ATOM_FLOAT && tb == ATOM_FLOAT)
        return a->a_w.w_float == b->a_w.w_float;
    if (ta == ATOM_LONG && tb == ATOM_FLOAT)
        return qor::long_equals_float(a->a_w.w_long, b->a_w.w_float);
    if (ta == ATOM_FLOAT && tb == ATOM_LONG)
        return qor::long_equals_float(b->a_w.w_long, a->a_w.w_float);
    if (ta == ATOM_SYM && tb == ATOM_SYM)
        return a->a_w.w_sym == b->a_w.w_sym;
    return 0;
}

} // extern "C"
