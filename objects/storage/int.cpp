/*
** objects/storage/int.cpp
** The "int" object (also "i"): keeps one integer. The left inlet replaces
** and sends it, "bang" sends it again, the right inlet and "set" replace
** it quietly, and "send" hands it to the object bound to a name.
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

#include <mutex>

namespace {

struct IntBox {
    object ob;
    outlet *out;
    qlong value;
};

qorclass *s_int_class = nullptr;

void *int_new(qlong value) {
    auto *x = static_cast<IntBox *>(object_alloc(s_int_class));
    if (!x)
        return nullptr;
    intin(x, 1);
    x->out = intout(x);
    x->value = value;
    return x;
}

void int_bang(IntBox *x) { outlet_int(x->out, x->value); }

void int_int(IntBox *x, qlong n) {
    x->value = n;
    int_bang(x);
}

void int_float(IntBox *x, double f) { int_int(x, qor::truncate_float(f)); }

void int_in1(IntBox *x, qlong n) { x->value = n; }

// The object bound to the name gets the value through its "int" method:
// a "receive" of that name hears it like any send.
void int_send(IntBox *x, symbol *, qlong argc, atom *argv) {
    if (argc < 1 || atom_gettype(argv) != ATOM_SYM) {
        object_error(x, "missing or incorrect arguments to send");
        return;
    }
    if (argc > 1 && atom_gettype(argv + 1) == ATOM_LONG)
        x->value = atom_getlong(argv + 1);
    object *target = atom_getsym(argv)->thing;
    if (target && qor::object_isvalid(target))
        object_method_long(target, gensym("int"), x->value, nullptr);
}

void int_assist(IntBox *, void *, qlong io, qlong n, char *s) {
    qor::objects::assist_from(s, io, n,
                              {" bang Outputs Value, int Sets and Outputs Value",
                               " Set Value Without Output"},
                              {" Value"});
}

void make_int_class() {
    qorclass *c = class_new("int", qor::as_method(int_new), nullptr, sizeof(IntBox), nullptr,
                            ATOM_DEFLONG, 0);
    if (!c)
        return;
    class_addmethod(c, qor::as_method(int_bang), "bang", 0);
    class_addmethod(c, qor::as_method(int_int), "int", ATOM_LONG, 0);
    class_addmethod(c, qor::as_method(int_float), "float", ATOM_FLOAT, 0);
    class_addmethod(c, qor::as_method(int_in1), "in1", ATOM_LONG, 0);
    class_addmethod(c, qor::as_method(int_in1), "set", ATOM_LONG, 0);
    class_addmethod(c, qor::as_method(int_send), "send", ATOM_GIMME, 0);
    class_addmethod(c, qor::as_method(int_assist), "assist", ATOM_CANT, 0);
    class_addmethod(c, qor::as_method(stdinletinfo), "inletinfo", ATOM_CANT, 0);
    class_register(gensym("box"), c);
    class_alias(c, gensym("i"));
    s_int_class = c;
}

} // namespace

void int_initclass() {
    static std::once_flag once;
    std::call_once(once, make_int_class);
}
