/*
** core/symbols/atom_access.cpp
** Setting and reading atoms, with the conversions between longs, floats
** and the numbers written in symbols, and the optional-argument readers
** that constructors use over their defaults.
*/
#include "core/messaging/dispatch.h"
#include "qor/atom.h"
#include "qor/post.h"
#include "qor/stringobj.h"
#include "qor/symbol.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>

namespace qor {
namespace {

// Converts between atoms and plain values. The setters write the type tag and the matching member
// of a_w together, and the getters switch on that tag to choose a conversion, with zero or the
// empty symbol where none applies. Numbers held in symbols go through parse_long and parse_float,
// which warn when no number can be read. The atom_arg readers check the index and then hand over
// to the getters, so they convert in the same way.
symbol *empty_symbol() {
    static symbol *const empty = gensym("");
    return empty;
}

// Narrowing that yields infinity beyond the float range, as the hardware
// would, without the conversion being undefined.
float narrow_to_float(double v) {
    if (v > FLT_MAX)
        return HUGE_VALF;
    if (v < -FLT_MAX)
        return -HUGE_VALF;
    return static_cast<float>(v);
}

const char *text_of(const symbol *s) { return s && s->name ? s->name : ""; }

// Reads base 10 up to the first character that does not fit, so "12abc" gives 12 and "3.7" gives
// 3, both without a warning. Values out of range are clamped by strtoll to the nearest limit of
// long long.
qlong parse_long(const symbol *s) {
    const char *text = text_of(s);
    char *end;
    long long v = std::strtoll(text, &end, 10);
    if (end == text) {
        warn("%s: bad number", text);
        return 0;
    }
    return v;
}

// Parsed at float precision and then widened: "0.1" comes back as about 0.10000000149, and "1e40"
// as infinity.
double parse_float(const symbol *s) {
    const char *text = text_of(s);
    char *end;
    float v = std::strtof(text, &end);
    if (end == text) {
        warn("%s: bad number", text);
        return 0.0;
    }
    return v;
}

} // namespace
} // namespace qor

extern "C" {

qerr atom_setlong(atom *a, qlong value) {
    if (!a)
        return QERR_BADARG;
    a->a_type = ATOM_LONG;
    a->a_w.w_long = value;
    return 0;
}

qerr atom_setfloat(atom *a, double value) {
    if (!a)
        return QERR_BADARG;
    a->a_type = ATOM_FLOAT;
    a->a_w.w_float = value;
    return 0;
}

qerr atom_setsym(atom *a, symbol *value) {
    if (!a)
        return QERR_BADARG;
    a->a_type = ATOM_SYM;
    a->a_w.w_sym = value;
    return 0;
}

// Only the pointer is stored; the atom takes no reference and does not own the object.
qerr atom_setobj(atom *a, void *value) {
    if (!a)
        return QERR_BADARG;
    a->a_type = ATOM_OBJ;
    a->a_w.w_obj = static_cast<object *>(value);
    return 0;
}

qlong atom_getlong(const atom *a) {
    if (!a)
        return 0;
    switch (a->a_type) {
    case ATOM_LONG:
        return a->a_w.w_long;
    case ATOM_FLOAT:
        return qor::truncate_float(a->a_w.w_float);
    case ATOM_SYM:
        return qor::parse_long(a->a_w.w_sym);
    default:
        return 0;
    }
}

double atom_getfloat(const atom *a) {
    if (!a)
        return 0.0;
    switch (a->a_type) {
    case ATOM_LONG:
        // Longs beyond 2^53 in magnitude may be rounded, as a double has no more bits for them.
        return static_cast<double>(a->a_w.w_long);
    case ATOM_FLOAT:
        return a->a_w.w_float;
    case ATOM_SYM:
        return qor::parse_float(a->a_w.w_sym);
    default:
        return 0.0;
    }
}

symbol *atom_getsym(const atom *a) {
    if (a && a->a_type == ATOM_SYM && a->a_w.w_sym)
        return a->a_w.w_sym;
    // A null atom gets this far too; atomisstring answers 0 for it. A number is not turned into
    // text but falls through to the empty symbol.
    if (atomisstring(a)) {
        const char *text = string_getptr(reinterpret_cast<stringobj *>(a->a_w.w_obj));
        return text ? gensym(text) : qor::empty_symbol();
    }
    return qor::empty_symbol();
}

void *atom_getobj(const atom *a) { return a && a->a_type == ATOM_OBJ ? a->a_w.w_obj : nullptr; }

// A long is taken as already on the 0 to 255 scale and clamped, while a float is taken as 0.0 to
// 1.0 and scaled: long 1 gives 1, float 1.0 gives 255, and float 0.5 gives 127 because 127.5 is
// truncated.
qlong atom_getcharfix(const atom *a) {
    if (!a)
        return 0;
    if (a->a_type == ATOM_LONG) {
        qlong v = a->a_w.w_long;
        return v < 0 ? 0 : v > 255 ? 255 : v;
    }
    if (a->a_type == ATOM_FLOAT) {
        double v = a->a_w.w_float * 255.0;
        if (!(v > 0.0)) // NaN included
            return 0;
        return v >= 255.0 ? 255 : static_cast<qlong>(v);
    }
    return 0;
}

qlong atom_gettype(const atom *a) { return a ? a->a_type : 0; }

qerr atom_arg_getlong(qlong *value, qlong index, qlong count, const atom *argv) {
    // On an error *value is left untouched, so a default set beforehand survives a missing
    // argument. An argument that is present but of another kind does overwrite it, for example
    // with 0 for an object.
    if (!value || !argv || count <= 0 || index < 0 || index >= count)
        return QERR_GENERIC;
    *value = atom_getlong(argv + index);
    return 0;
}

qerr atom_arg_getfloat(float *value, qlong index, qlong count, const atom *argv) {
    if (!value || !argv || count <= 0 || index < 0 || index >= count)
        return QERR_GENERIC;
    *value = qor::narrow_to_float(atom_getfloat(argv + index));
    return 0;
}

qerr atom_arg_getdouble(double *value, qlong index, qlong count, const atom *argv) {
    if (!value || !argv || count <= 0 || index < 0 || index >= count)
        return QERR_GENERIC;
    *value = atom_getfloat(argv + index);
    return 0;
}

qerr atom_arg_getsym(symbol **value, qlong index, qlong count, const atom *argv) {
    if (!value || !argv || count <= 0 || index < 0 || index >= count)
        return QERR_GENERIC;
    *value = atom_getsym(argv + index);
    return 0;
}

} // extern "C"
