/*
** objects/storage/accum.cpp
** The "accum" object: a value the middle inlet adds to and the right inlet
** multiplies, sent on "bang" or when the left inlet replaces it. A float
** argument makes it work in floats; otherwise it sends integers, the value
** rounded half away from zero. In integer mode a whole value is kept as an
** exact integer, so that sums stay exact past 2^53 and wrap in two's
** complement like every integer sum; a multiplication by a fraction or a
** fractional float makes it a double again until the next whole value.
*/
#include "core/messaging/dispatch.h"
#include "objects/objects_entries.h"
#include "objects/operators/int_math.h"
#include "objects/storage/assist_text.h"

#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/class.h"
#include "qor/legacy.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"

#include <cmath>
#include <mutex>

namespace {

struct Accum {
    object ob;
    outlet *out;
    double value;      // the value, unless whole
    qlong whole_value; // the value while whole (integer mode only)
    bool whole;
    bool float_mode;
};

qorclass *s_accum_class = nullptr;

// 2^53: up to here every integer is exact as a double.
constexpr double kExactDouble = 9007199254740992.0;

double value_of(const Accum *x) {
    return x->whole ? static_cast<double>(x->whole_value) : x->value;
}

// In integer mode a whole double within the exact range becomes an
// integer again; beyond it (or fractional, or NaN) it stays a double.
void set_double(Accum *x, double v) {
    if (!x->float_mode && std::trunc(v) == v && std::fabs(v) <= kExactDouble) {
        x->whole = true;
        x->whole_value = static_cast<qlong>(v);
        return;
    }
    x->whole = false;
    x->value = v;
}

void set_integer(Accum *x, qlong n) {
    if (x->float_mode) {
        x->value = static_cast<double>(n);
        return;
    }
    x->whole = true;
    x->whole_value = n;
}

// Halves away from zero: add or take a half, then truncate.
qlong rounded(double v) { return qor::truncate_float(v < 0 ? v - 0.5 : v + 0.5); }

void accum_bang(Accum *x) {
    if (x->float_mode)
        outlet_float(x->out, x->value);
    else
        outlet_int(x->out, x->whole ? x->whole_value : rounded(x->value));
}

void accum_int(Accum *x, qlong n) {
    set_integer(x, n);
    accum_bang(x);
}

void accum_float(Accum *x, double f) {
    set_double(x, f);
    accum_bang(x);
}

void accum_in1(Accum *x, qlong n) {
    if (x->whole)
        x->whole_value = qor::objects::wrap_add(x->whole_value, n);
    else
        set_double(x, value_of(x) + static_cast<double>(n));
}

void accum_ft1(Accum *x, double f) { set_double(x, value_of(x) + f); }

void accum_in2(Accum *x, double f) { set_double(x, value_of(x) * f); }

void accum_set(Accum *x, symbol *, qlong argc, atom *argv) {
    if (argc < 1)
        return;
    if (x->float_mode)
        x->value = atom_getfloat(argv);
    else
        set_integer(x, atom_getlong(argv));
}

void accum_assist(Accum *, void *, qlong io, qlong n, char *s) {
    qor::objects::assist_from(s, io, n,
                              {" int Sets and Outputs Value, bang Outputs Value",
                               " Add Input to Current Value", " Multiplies Current Value by Input"},
                              {" Accumulator Output"});
}

void *accum_new(symbol *, qlong argc, atom *argv) {
    if (argc > 0 && atom_gettype(argv) != ATOM_LONG && atom_gettype(argv) != ATOM_FLOAT) {
        object_error(gensym("#B")->thing, "accum: bad input arg");
        return nullptr;
    }
    auto *x = static_cast<Accum *>(object_alloc(s_accum_class));
    if (!x)
        return nullptr;
    x->float_mode = argc > 0 && atom_gettype(argv) == ATOM_FLOAT;
    if (x->float_mode)
        x->value = atom_getfloat(argv);
    else
        set_integer(x, argc > 0 ? atom_getlong(argv) : 0);
    // Inlets go in right to left.
    inlet4(x, x, "float", "in2");
    if (x->float_mode)
        floatin(x, 1);
    else
        intin(x, 1);
    x->out = outlet_new(x, nullptr);
    return x;
}

void make_accum_class() {
    qorclass *c = class_new("accum", qor::as_method(accum_new), nullptr, sizeof(Accum), nullptr,
                            ATOM_GIMME, 0);
    if (!c)
        return;
    class_addmethod(c, qor::as_method(accum_bang), "bang", 0);
    class_addmethod(c, qor::as_method(accum_int), "int", ATOM_LONG, 0);
    class_addmethod(c, qor::as_method(accum_float), "float", ATOM_FLOAT, 0);
    class_addmethod(c, qor::as_method(accum_in1), "in1", ATOM_LONG, 0);
    class_addmethod(c, qor::as_method(accum_ft1), "ft1", ATOM_FLOAT, 0);
    class_addmethod(c, qor::as_method(accum_in2), "in2", ATOM_FLOAT, 0);
    class_addmethod(c, qor::as_method(accum_set), "set", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(accum_assist), "assist", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(stdinletinfo), "inletinfo", ATOM_CANT, 0);
    class_register(gensym("box"), c);
    s_accum_class = c;
}

} // namespace

void accum_initclass() {
    static std::once_flag once;
    std::call_once(once, make_accum_class);
}
