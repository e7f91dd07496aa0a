/*
** objects/operators/binop.cpp
** Making an operator object and the methods its two forms share: storing
** an operand without output, the right inlet, the operator's own text for
** the assistance, and the classes themselves. The right inlet and the
** creation argument set the right operand through one method, so "/" and
** "%" never hold a divisor of 0 however it arrives.
*/
#include "objects/operators/binop.h"

#include "core/classes/class_record.h"
#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/legacy.h"
#include "qor/nametab.h"
#include "qor/obex.h"
#include "qor/path.h"
#include "qor/post.h"
#include "qor/symbol.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace qor::objects {
namespace {

using FixRight = void (*)(FixOperator *, qlong);
using FltRight = void (*)(FltOperator *, double);

// The right-inlet method the class was given; both forms install only
// methods of these types under "in1" and "ft1".
template <class F> F right_method(qorclass *c, const char *selector) {
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(class_method(c, gensym(selector))));
}

// ---- operands without output ----

void fix_set(FixOperator *x, qlong n) { x->left = n; }

void flt_set(FltOperator *x, double f) { x->left = f; }

void fix_right(FixOperator *x, qlong n) { x->right = n; }

// A divisor of 0 would stop the program: it becomes 1 as it comes in.
void fix_right_nonzero(FixOperator *x, qlong n) { x->right = n ? n : 1; }

void flt_right(FltOperator *x, double f) { x->right = f; }

bool divides(const char *text) { return !std::strcmp(text, "/") || !std::strcmp(text, "%"); }

// ---- what the box shows ----

// The box's text up to its first blank: the operator as typed.
qlong binop_opname(object *x, char *text) {
    if (!text)
        return -1;
    void *box = nullptr;
    if (object_obex_lookup(x, gensym("#B"), &box) != QERR_NONE || !box)
        return -1;
    symbol *typed = object_attr_getsym(box, gensym("text"));
    if (!typed || !typed->name[0])
        return -1;
    const size_t n = std::min(std::strcspn(typed->name, " \t\r\n"), kOpnameMax - 1);
    std::memcpy(text, typed->name, n);
    text[n] = '\0';
    return 0;
}

void binop_assist(object *x, void *, qlong io, qlong index, char *s) {
    if (!s)
        return;
    if (io == 1) {
        std::snprintf(s, 512, "%s",
                      index == 0 ? "Set Left Operand, Trigger the Calculation" : "Set Right Operand");
        return;
    }
    char op[kOpnameMax];
    if (binop_opname(x, op) == 0)
        std::snprintf(s, 512, "Result = Left %s Right", op);
    else
        std::snprintf(s, 512, "%s", "Result");
}

// ---- instances ----

void *fix_new(const OperatorClasses &classes, qlong right) {
    auto *x = static_cast<FixOperator *>(object_alloc(classes.fix));
    if (!x)
        return nullptr;
    x->left = 0;
    x->right = 0;
    // The outlet right after the object, where a hop through the patch
    // reads it next.
    x->out = outlet_new(x, "int");
    intin(x, 1);
    right_method<FixRight>(classes.fix, "in1")(x, right);
    return x;
}

void *flt_new(const OperatorClasses &classes, double right) {
    auto *x = static_cast<FltOperator *>(object_alloc(classes.flt));
    if (!x)
        return nullptr;
    x->left = 0;
    x->right = 0;
    x->out = outlet_new(x, classes.float_outlet ? "float" : "int");
    floatin(x, 1);
    right_method<FltRight>(classes.flt, "ft1")(x, right);
    return x;
}

// ---- classes ----

void add_shared(qorclass *c) {
    class_addmethod(c, as_method(binop_assist), "assist", ATOM_CANT, 0);
    class_addmethod(c, as_method(stdinletinfo), "inletinfo", ATOM_CANT, 0);
    class_addmethod(c, as_method(binop_opname), "opname", ATOM_CANT, 0);
}

// Both forms record the operator's documentation; the table keeps one
// entry per name, so the second finds it there and adds nothing.
void record_file(const char *text, const char *file) {
    char known[PATH_FILENAME_MAX];
    if (nametab_filename(known, gensym(text)) && !std::strcmp(known, file))
        return;
    nametab_add(gensym(text), gensym(file), gensym(""), gensym(""));
}

qorclass *new_class(const char *text, method mnew, qlong size, method mint, method mbang,
                    method mfloat) {
    qorclass *c = class_new(text, mnew, nullptr, size, nullptr, ATOM_GIMME, 0);
    if (!c)
        return nullptr;
    class_addmethod(c, mint, "int", ATOM_LONG, 0);
    class_addmethod(c, mbang, "bang", 0);
    class_addmethod(c, mfloat, "float", ATOM_FLOAT, 0);
    add_shared(c);
    return c;
}

} // namespace

void *binop_new(const OperatorClasses &classes, qlong argc, atom *argv) {
    atom first;
    atom_setlong(&first, 0);
    if (argc > 0 && argv)
        first = argv[0];
    switch (atom_gettype(&first)) {
    case ATOM_FLOAT:
        if (!classes.flt) {
            object_error(gensym("#B")->thing, "int only");
            return nullptr;
        }
        return flt_new(classes, atom_getfloat(&first));
    case ATOM_LONG:
        return fix_new(classes, atom_getlong(&first));
    default:
        return fix_new(classes, 0);
    }
}

qorclass *mkfix(const char *text, const char *file, method mnew, method mint, method mbang,
                method mfloat) {
    qorclass *c = new_class(text, mnew, sizeof(FixOperator), mint, mbang, mfloat);
    if (!c)
        return nullptr;
    class_addmethod(c, as_method(fix_set), "set", ATOM_LONG, 0);
    class_addmethod(c, divides(text) ? as_method(fix_right_nonzero) : as_method(fix_right), "in1",
                    ATOM_LONG, 0);
    class_register(gensym("box"), c);
    record_file(text, file);
    return c;
}

qorclass *mkflt(const char *text, const char *file, method mnew, method mint, method mbang,
                method mfloat, method mright) {
    qorclass *c = new_class(text, mnew, sizeof(FltOperator), mint, mbang, mfloat);
    if (!c)
        return nullptr;
    class_addmethod(c, as_method(flt_set), "set", ATOM_FLOAT, 0);
    class_addmethod(c, mright ? mright : as_method(flt_right), "ft1", ATOM_FLOAT, 0);
    class_register(gensym("box"), c);
    record_file(text, file);
    return c;
}

} // namespace qor::objects
