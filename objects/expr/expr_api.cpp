/*
** objects/expr/expr_api.cpp
** Expressions for external objects: compiling atoms, then evaluating
** with atoms. Arguments are checked here, once, at the library's edge.
*/
#include "objects/expr/expr_compile.h"
#include "objects/expr/expr_flat.h"

#include "core/objects/object_internal.h"

#include "qor/atom.h"
#include "qor/expr.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"

#include <cmath>

namespace {

using namespace qor::expr;

short argument_kind(int64_t slot_kind) {
    switch (slot_kind) {
    case EXPR_INLET_INT: return EXPR_ARG_INT;
    case EXPR_INLET_FLOAT: return EXPR_ARG_FLOAT;
    case EXPR_INLET_SYMBOL: return EXPR_ARG_SYMBOL;
    case EXPR_INLET_SIGNAL: return EXPR_ARG_SIGNAL;
    default: return EXPR_ARG_UNUSED;
    }
}

// Whether the object is an expression object: read from its header, as
// the check runs on every evaluation. An unregistered class means a
// foreign object.
bool is_expression(void *candidate) {
    qorclass *c = g_expr_class.load(std::memory_order_acquire);
    auto *ob = static_cast<object *>(candidate);
    return ob && c && ob->o_messlist && qor::object_class_of(ob) == c;
}

// Arguments past the last one the text names are never read. The type
// each argument takes was settled when the text compiled.
void take_arguments(Expr *x, qlong argc, const atom *argv) {
    const int used = x->used_slots;
    const int given = int(argc < 0 ? 0 : argc < used ? argc : used);
    if (argv)
        for (int i = 0; i < given; i++)
            if (argv[i].a_type == x->slot_atoms[i])
                x->slots[i].value.v_int = argv[i].a_w.w_long; // the whole word, whatever it holds
    for (int i = given; i < used; i++)
        x->slots[i].value.v_int = 0;
}

void result_atom(Expr *x, atom *result) {
    const expr_token &r = x->result;
    switch (r.kind) {
    case EXPR_INT: atom_setlong(result, r.value.v_int); break;
    case EXPR_FLOAT: atom_setfloat(result, r.value.v_float); break;
    case EXPR_SYMBOL: atom_setsym(result, r.value.v_sym); break;
    case EXPR_END:
        result->a_type = ATOM_NONE;
        result->a_w.w_long = 0;
        break;
    default:
        object_error(x, "extoa: unknown expr type %ld", long(r.kind));
        atom_setlong(result, 0);
        break;
    }
}

} // namespace

void *expr_new(qlong argc, atom *argv, atom *kinds) {
    char text[kTextSize] = "";
    if (argc > 0 && argv)
        argstostr(argc, argv, text, kTextSize);
    Expr *x = expr_alloc();
    if (!x)
        return nullptr;
    if (ex_new(x, text)) {
        error("bad expression %s", text);
        object_free(x);
        return nullptr;
    }
    if (kinds)
        for (int i = 0; i < kMaxArgs; i++)
            kinds[i].a_type = argument_kind(x->slots[i].kind);
    return x;
}

qlong expr_eval(void *expression, qlong argc, atom *argv, atom *result) {
    if (!is_expression(expression)) {
        error("invalid object for expr_eval");
        return 0;
    }
    auto *x = static_cast<Expr *>(expression);
    take_arguments(x, argc, argv);
    // Straight from the float tree: what ex_evaluate and result_atom
    // would do for a number, without their dispatch.
    if (x->flat && x->flat->root) {
        const double value = run_float_tree(x, x->flat);
        if (!std::isnan(value)) {
            x->result.kind = EXPR_FLOAT;
            x->result.value.v_float = value;
            if (result) {
                result->a_type = ATOM_FLOAT;
                result->a_w.w_float = value;
            }
            return 1;
        }
    }
    if (!ex_evaluate(x))
        return 0;
    if (result)
        result_atom(x, result);
    return 1;
}
