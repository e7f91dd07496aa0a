/*
** objects/storage/abs.cpp
** The "abs" object: the absolute value of a number, as an int, or as a
** float when its argument is a float. The one integer without a positive
** counterpart, the most negative, is its own absolute value.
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
#include "qor/symbol.h"

#include <cmath>
#include <mutex>

namespace {

struct Abs {
    object ob;
    outlet *out;
    bool float_mode;
};

qorclass *s_abs_class = nullptr;

// An int in float mode goes through single precision, as it always has.
void abs_int(Abs *x, qlong n) {
    if (x->float_mode)
        outlet_float(x->out, std::fabs(static_cast<double>(static_cast<float>(n))));
    else
        outlet_int(x->out, qor::objects::wrap_abs(n));
}

// fabs also turns -0.0 into 0.0.
void abs_float(Abs *x, double f) {
    if (x->float_mode)
        outlet_float(x->out, std::fabs(f));
    else
        outlet_int(x->out, qor::objects::wrap_abs(qor::truncate_float(f)));
}

void abs_assist(Abs *, void *, qlong io, qlong n, char *s) {
    qor::objects::assist_from(s, io, n, {" Input for Absolute Value"}, {" Absolute Value of Input"});
}

void *abs_new(symbol *, qlong argc, atom *argv) {
    auto *x = static_cast<Abs *>(object_alloc(s_abs_class));
    if (!x)
        return nullptr;
    x->float_mode = argc > 0 && atom_gettype(argv) == ATOM_FLOAT;
    x->out = x->float_mode ? floatout(x) : intout(x);
    return x;
}

void make_abs_class() {
    qorclass *c = class_new("abs", qor::as_method(abs_new), nullptr, sizeof(Abs), nullptr,
                            ATOM_GIMME, 0);
    if (!c)
        return;
    class_addmethod(c, qor::as_method(abs_int), "int", ATOM_LONG, 0);
    class_addmethod(c, qor::as_method(abs_float), "float", ATOM_FLOAT, 0);
    class_addmethod(c, qor::as_method(abs_assist), "assist", ATOM_CANT, 0);
    class_register(gensym("box"), c);
    s_abs_class = c;
}

} // namespace

void abs_initclass() {
    static std::once_flag once;
    std::call_once(once, make_abs_class);
}
