/*
** objects/storage/float.cpp
** The "float" object (also "f"): keeps one double, as "int" keeps an
** integer. Old documents reach it through the "#N" receiver's "f" and
** "float" rows, so it is a class of the older interface, described and
** installed in "box" by its first instance.
*/
#include "objects/objects_entries.h"
#include "objects/storage/assist_text.h"

#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/legacy.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"

namespace {

struct FloatBox {
    object ob;
    outlet *out;
    double value;
};

messlist *s_float_holder = nullptr;

void float_bang(FloatBox *x) { outlet_float(x->out, x->value); }

void float_float(FloatBox *x, double f) {
    x->value = f;
    float_bang(x);
}

void float_int(FloatBox *x, qlong n) { float_float(x, static_cast<double>(n)); }

void float_in1(FloatBox *x, double f) { x->value = f; }

// As "int" does, but the object bound to the name is sent a typed "float".
// An int given with the name passes through single precision on its way
// in, as it always has.
void float_send(FloatBox *x, symbol *, qlong argc, atom *argv) {
    if (argc < 1 || atom_gettype(argv) != ATOM_SYM) {
        object_error(x, "missing or incorrect arguments to send");
        return;
    }
    if (argc > 1 && atom_gettype(argv + 1) == ATOM_LONG)
        x->value = static_cast<float>(atom_getlong(argv + 1));
    else if (argc > 1 && atom_gettype(argv + 1) == ATOM_FLOAT)
        x->value = atom_getfloat(argv + 1);
    object *target = atom_getsym(argv)->thing;
    if (!target || !qor::object_isvalid(target))
        return;
    atom a;
    atom_setfloat(&a, x->value);
    object_method_typed(target, gensym("float"), 1, &a, nullptr);
}

void float_assist(FloatBox *, void *, qlong io, qlong n, char *s) {
    qor::objects::assist_from(s, io, n,
                              {" bang Outputs Value, int Sets and Outputs Value",
                               " Set Value Without Output"},
                              {" Value"});
}

void float_setup() {
    c_new(gensym("float"), nullptr, sizeof(FloatBox), 0, 0);
    addbang(qor::as_method(float_bang));
    addfloat(qor::as_method(float_float));
    addint(qor::as_method(float_int));
    c_addmess(qor::as_method(float_in1), gensym("in1"), ATOM_FLOAT, 0);
    c_addmess(qor::as_method(float_in1), gensym("set"), ATOM_FLOAT, 0);
    c_addmess(qor::as_method(float_send), gensym("send"), ATOM_GIMME, 0);
    c_addmess(qor::as_method(float_assist), gensym("assist"), ATOM_CANT, 0);
    c_addmess(qor::as_method(stdinletinfo), gensym("inletinfo"), ATOM_CANT, 0);
}

} // namespace

void *float_qnew(double value) {
    auto *x = static_cast<FloatBox *>(box_obj_new(&s_float_holder, qor::as_method(float_setup)));
    if (!x)
        return nullptr;
    // The right inlet takes ints too, as floats.
    inlet4(x, x, "float", "in1");
    x->out = floatout(x);
    x->value = value;
    return x;
}
