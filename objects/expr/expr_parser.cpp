/*
** objects/expr/expr_parser.cpp
** Matched tokens to prefix order. Each range is split at its operator of
** lowest precedence, the later one on a tie, so that binary operators
** group to the left; groups, function calls and table accesses count as
** one operand. After an error the rest of the text is shown, so the
** console says where the parse stopped.
*/
#include "objects/expr/expr_compile.h"

#include "qor/post.h"

#include <cstdarg>
#include <cstdio>

namespace qor::expr {
namespace {

bool is_group(const expr_token *t, int64_t kind) { return t->kind == kind; }

expr_token *close_of(const expr_token *group) { return static_cast<expr_token *>(group->value.v_ptr); }

// Posts the problem, then the tokens from where it was found.
expr_token *fail(Compile &c, const expr_token *at, const char *fmt, ...) QOR_PRINTF(3, 4);
expr_token *fail(Compile &c, const expr_token *at, const char *fmt, ...) {
    char text[256];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    object_error(c.x, "%s", text);
    ex_print(at);
    return nullptr;
}

expr_token *emit_item(Compile &c, expr_token *t, expr_token *out) {
    switch (t->kind) {
    case EXPR_PAREN_GROUP:
    case EXPR_BRACKET_GROUP: return ex_parse(c, t + 1, close_of(t), out, nullptr);
    case EXPR_TABLE:
    case EXPR_INLET_SYMBOL:
        *out++ = *t;
        return ex_parse(c, t + 2, close_of(t + 1), out, nullptr);
    case EXPR_FUNCTION: {
        const auto *f = static_cast<const FunctionEntry *>(t->value.v_ptr);
        *out++ = *t;
        long commas = 0;
        out = ex_parse(c, t + 2, close_of(t + 1), out, &commas);
        if (out && commas + 1 != f->arity)
            return fail(c, t, "function \"%s\" needs %ld arguments", f->name, long(f->arity));
        return out;
    }
    default: *out++ = *t; return out;
    }
}

// Where the item at t ends, null after posting; the walk's checks.
expr_token *item_end(Compile &c, expr_token *t, expr_token *begin, expr_token *end,
                     const long *argcount) {
    switch (t->kind) {
    case EXPR_PAREN_GROUP:
    case EXPR_BRACKET_GROUP:
        if (close_of(t) == t + 1)
            return fail(c, t, "empty \"%s\"", t->kind == EXPR_PAREN_GROUP ? "()" : "[]");
        return close_of(t) + 1;
    case EXPR_FUNCTION:
        if (t + 1 >= end || !is_group(t + 1, EXPR_PAREN_GROUP))
            return fail(c, t, "ex_parse: no parenthesis\n");
        if (close_of(t + 1) == t + 2)
            return fail(c, t, "missing argument");
        return close_of(t + 1) + 1;
    case EXPR_TABLE:
    case EXPR_INLET_SYMBOL:
        if (t + 1 >= end || !is_group(t + 1, EXPR_BRACKET_GROUP))
            return fail(c, t, "tables need left bracket");
        if (close_of(t + 1) == t + 2)
            return fail(c, t, "empty \"[]\"");
        return close_of(t + 1) + 1;
    case EXPR_INT:
    case EXPR_FLOAT:
    case EXPR_INLET_INT:
    case EXPR_INLET_FLOAT:
    case EXPR_INLET_SIGNAL: return t + 1;
    case EXPR_SYMBOL:
    case EXPR_SYMBOL_VALUE:
        if (!argcount)
            return fail(c, t, "symbols allowed for functions only");
        return t + 1;
    case EXPR_OPERATOR: {
        const int64_t op = t->value.v_int;
        // Every opener became a group: a closer here closes nothing.
        if (precedence_of(op) == precedence_of(OP_LP))
            return fail(c, t, "parenthesis or brackets not matched");
        if (op == OP_COMMA && (!argcount || t == begin || t + 1 == end))
            return fail(c, t, "illegal comma");
        if (t + 1 == end)
            return fail(c, t, "missing operand");
        return t + 1;
    }
    default:
        ex_print(t);
        object_error(c.x, "ex_parse: type = 0x%lx\n", static_cast<unsigned long>(t->kind));
        return nullptr;
    }
}

} // namespace

expr_token *ex_parse(Compile &c, expr_token *begin, expr_token *end, expr_token *out,
                     long *argcount) {
    if (begin >= end)
        return fail(c, begin, "missing operand");
    int items = 0;
    expr_token *chosen = nullptr;
    int chosen_item = 0;
    for (expr_token *t = begin; t < end; items++) {
        expr_token *next = item_end(c, t, begin, end, argcount);
        if (!next)
            return nullptr;
        if (t->kind == EXPR_OPERATOR &&
            (!chosen || precedence_of(t->value.v_int) <= precedence_of(chosen->value.v_int))) {
            chosen = t;
            chosen_item = items;
        }
        t = next;
    }
    if (!chosen)
        return items == 1 ? emit_item(c, begin, out) : fail(c, begin, "missing operation");
    if (items == 1)
        return fail(c, begin, "missing operand");
    if (items == 2) {
        if (chosen_item != 0)
            return fail(c, chosen, "ex_parse: unary operator should be first");
        if (!is_unary(chosen->value.v_int))
            return fail(c, chosen, "not a uniary operator");
        *out++ = *chosen;
        return ex_parse(c, chosen + 1, end, out, argcount);
    }
    if (chosen_item == 0)
        return fail(c, chosen, "missing operand");
    // A unary operator right after an operand leaves two operands side
    // by side; emitted, it would take one of them and drop the other.
    const expr_token *before = chosen - 1;
    const bool operand_before = before->kind != EXPR_OPERATOR || before->value.v_int == OP_RP ||
                                before->value.v_int == OP_RB;
    if (is_unary(chosen->value.v_int) && operand_before)
        return fail(c, begin, "missing operation");
    if (chosen->value.v_int == OP_COMMA)
        ++*argcount;
    else
        *out++ = *chosen;
    out = ex_parse(c, begin, chosen, out, argcount);
    return out ? ex_parse(c, chosen + 1, end, out, argcount) : nullptr;
}

} // namespace qor::expr
