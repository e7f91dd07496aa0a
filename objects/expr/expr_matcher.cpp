/*
** objects/expr/expr_matcher.cpp
** The pass between reading and parsing: each opener learns where its
** group closes, names become function calls or tables by what follows
** them, and a minus that cannot be a subtraction becomes unary.
*/
#include "objects/expr/expr_compile.h"

#include "qor/post.h"
#include "qor/symbol.h"

namespace qor::expr {
namespace {

bool is_op(const expr_token *t, int64_t code) {
    return t->kind == EXPR_OPERATOR && t->value.v_int == code;
}

// A name takes its meaning from the token after it.
bool bind_name(Compile &c, expr_token *t) {
    const expr_token *next = t + 1;
    if (is_op(next, OP_LP)) {
        const FunctionEntry *f = function_named(t->value.v_sym->name);
        if (!f) {
            object_error(c.x, "function %s not found", t->value.v_sym->name);
            return false;
        }
        t->kind = EXPR_FUNCTION;
        t->value.v_ptr = const_cast<FunctionEntry *>(f);
        return true;
    }
    if (is_op(next, OP_LB)) {
        t->kind = EXPR_TABLE;
        return true;
    }
    object_error(c.x, "bad string \"%s\"", t->value.v_sym->name);
    return false;
}

} // namespace

expr_token *ex_match(Compile &c, expr_token *t, int64_t closer) {
    const expr_token *previous = nullptr; // the last token of this level
    for (;; t++) {
        if (t->kind == EXPR_END) {
            if (closer == 0)
                return t;
            object_error(c.x, "open %s not matched", closer == OP_RP ? "parenthesis" : "bracket");
            return nullptr;
        }
        if (t->kind == EXPR_NAME && !bind_name(c, t))
            return nullptr;
        if (t->kind == EXPR_OPERATOR) {
            const int64_t op = t->value.v_int;
            if (op == OP_LP || op == OP_LB) {
                expr_token *close = ex_match(c, t + 1, op == OP_LP ? OP_RP : OP_RB);
                if (!close)
                    return nullptr;
                t->kind = op == OP_LP ? EXPR_PAREN_GROUP : EXPR_BRACKET_GROUP;
                t->value.v_ptr = close;
                previous = close;
                t = close;
                continue;
            }
            if (op == OP_RP || op == OP_RB) {
                if (closer == op)
                    return t;
                if (closer != 0) {
                    object_error(c.x, "parenthesis or brackets not matched");
                    return nullptr;
                }
            }
            // Closers end an operand; every other operator wants one after it.
            if (op == OP_SUB &&
                (!previous || (previous->kind == EXPR_OPERATOR && previous->value.v_int != OP_RP &&
                               previous->value.v_int != OP_RB)))
                t->value.v_int = OP_NEG;
        }
        previous = t;
    }
}

} // namespace qor::expr
