/*
** objects/expr/expr_eval.cpp
** Walking a compiled expression. Integers stay integers until a float
** meets them; arithmetic wraps and never traps, whatever values a patch
** hands in. Operands live in local records, so evaluating allocates
** nothing.
*/
#include "objects/expr/expr_eval.h"
#include "objects/expr/expr_flat.h"
#include "objects/operators/int_math.h"

#include "core/messaging/dispatch.h"
#include "qor/post.h"

#include <cstdarg>
#include <cstdio>
#include <iterator>

namespace qor::expr {

using namespace qor::objects;

// Formats into a fixed buffer of 256 bytes, so a longer message is cut to 255 characters. Takes
// printf arguments; the finished text is then posted on behalf of the expression object.
void run_err(Expr *x, const char *fmt, ...) {
    char text[256];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    // The text goes through "%s" since it is already formatted: a percent sign in it must not be
    // read as a conversion again.
    object_error(x, "%s", text);
}

// Only a float is converted; for every other kind the value word is returned untouched.
int64_t as_int(const expr_token &t) {
    return t.kind == EXPR_FLOAT ? truncate_float(t.value.v_float) : t.value.v_int;
}

// Integers beyond 2^53 in size may lose their low bits here.
double as_float(const expr_token &t) {
    return t.kind == EXPR_FLOAT ? t.value.v_float : double(t.value.v_int);
}

void set_int(expr_token *t, int64_t v) {
    t->kind = EXPR_INT;
    t->value.v_int = v;
}

void set_float(expr_token *t, double v) {
    t->kind = EXPR_FLOAT;
    t->value.v_float = v;
}

namespace {

// The kinds a binary operator accepts once its operands are evaluated. A symbol passes and takes
// part through its identity word.
bool usable(const expr_token &t) {
    return t.kind == EXPR_INT || t.kind == EXPR_FLOAT || t.kind == EXPR_SYMBOL;
}

// The number the messages of bad operand kinds carry, per operator.
int report_number(int64_t op, bool left, bool float_left) {
    switch (op) {
    case OP_LOR: return 774;
    case OP_LAND: return 772;
    case OP_OR: return 770;
    case OP_XOR: return 768;
    case OP_AND: return 766;
    case OP_NE: return 764;
    case OP_EQ: return 762;
    case OP_GE: return 760;
    case OP_GT: return 758;
    case OP_LE: return 756;
    case OP_LT: return 754;
    case OP_SR: return 752;
    case OP_SL: return 750;
    case OP_SUB: return 748;
    case OP_ADD: return 746;
    case OP_MUL: return 632;
    // Division and modulo alone number the two sides apart, and the right side again by whether
    // the left operand is a float.
    case OP_DIV: return left ? 681 : float_left ? 676 : 656;
    case OP_MOD: return left ? 739 : float_left ? 734 : 709;
    default: return 0;
    }
}

// The default case is ">=": known_operator has turned away unknown operators before this is
// reached. With a NaN on either side only "!=" holds.
bool compare(int64_t op, auto a, auto b) {
    switch (op) {
    case OP_EQ: return a == b;
    case OP_NE: return a != b;
    case OP_LT: return a < b;
    case OP_LE: return a <= b;
    case OP_GT: return a > b;
    default: return a >= b;
    }
}

// The divisor is taken by value so that a zero can be replaced by 1, which makes the result the
// left operand: 7 / 0 posts and gives 7, while 7.0 / 0 gives 7.0 without a message.
void divide(Expr *x, const expr_token &l, expr_token r, expr_token *out) {
    const bool zero = r.kind == EXPR_FLOAT ? r.value.v_float == 0.0 : r.value.v_int == 0;
    if (zero) {
        if (l.kind != EXPR_FLOAT)
            run_err(x, "divide by zero detected");
        // The 1 must go into the member that matches the divisor's kind, as the division below
        // reads that one.
        r.kind == EXPR_FLOAT ? (void)(r.value.v_float = 1.0) : (void)(r.value.v_int = 1);
    }
    if (l.kind == EXPR_FLOAT || r.kind == EXPR_FLOAT)
        set_float(out, as_float(l) / as_float(r));
    else
        set_int(out, quotient(l.value.v_int, r.value.v_int));
}

// Both sides are truncated first, so the result is an integer even for floats: 7.9 % 3.2 is 7 % 3,
// or 1. A divisor such as 0.5 truncates to 0 and is handled as zero.
void modulo(Expr *x, const expr_token &l, const expr_token &r, expr_token *out) {
    int64_t divisor = as_int(r);
    if (divisor == 0) {
        run_err(x, "divide by zero detected");
        divisor = 1;
    }
    set_int(out, remainder(as_int(l), divisor));
}

// For arithmetic and comparisons one float operand makes the whole operation float: 1 + 2.5 gives
// 3.5. Shifts, bitwise and logical operators truncate both sides and give integers.
void binary(Expr *x, int64_t op, const expr_token &l, const expr_token &r, expr_token *out) {
    const bool floats = l.kind == EXPR_FLOAT || r.kind == EXPR_FLOAT;
    switch (op) {
    case OP_ADD:
        floats ? set_float(out, as_float(l) + as_float(r)) : set_int(out, wrap_add(l.value.v_int, r.value.v_int));
        return;
    case OP_SUB:
        floats ? set_float(out, as_float(l) - as_float(r)) : set_int(out, wrap_sub(l.value.v_int, r.value.v_int));
        return;
    case OP_MUL:
        floats ? set_float(out, as_float(l) * as_float(r)) : set_int(out, wrap_mul(l.value.v_int, r.value.v_int));
        return;
    case OP_DIV: divide(x, l, r, out); return;
    case OP_MOD: modulo(x, l, r, out); return;
    case OP_SL: set_int(out, shift_left(as_int(l), as_int(r))); return;
    case OP_SR: set_int(out, shift_right(as_int(l), as_int(r))); return;
    case OP_AND: set_int(out, as_int(l) & as_int(r)); return;
    case OP_XOR: set_int(out, as_int(l) ^ as_int(r)); return;
    case OP_OR: set_int(out, as_int(l) | as_int(r)); return;
    // Truncation comes before the test, so 0.5 && 1 is 0. Both operands were evaluated before this
    // point, so neither logical operator skips its right side.
    case OP_LAND: set_int(out, as_int(l) && as_int(r)); return;
    case OP_LOR: set_int(out, as_int(l) || as_int(r)); return;
    default: // comparisons
        // The answer has the kind of the comparison: 1.0 or 0.0 when a float took part, else 1 or
        // 0. Two symbols compare by identity word, not by spelling.
        if (floats)
            set_float(out, compare(op, as_float(l), as_float(r)) ? 1.0 : 0.0);
        else
            set_int(out, compare(op, l.value.v_int, r.value.v_int));
        return;
    }
}

// Minus keeps the operand's kind, "~" truncates first (~2.7 is ~2, or -3), and "!" tests the
// untruncated value, so !0.5 is 0.
void unary(int64_t op, const expr_token &a, expr_token *out) {
    const bool floating = a.kind == EXPR_FLOAT;
    if (op == OP_NEG)
        floating ? set_float(out, -a.value.v_float) : set_int(out, wrap_neg(a.value.v_int));
    else if (op == OP_NOT)
        set_int(out, ~as_int(a));
    else
        set_int(out, floating ? a.value.v_float == 0.0 : a.value.v_int == 0);
}

// The operators evaluation knows, by number: "||" (3) to "!" (23).
constexpr int64_t kEvaluated[] = {0,      0,      0,     OP_LOR, OP_LAND, OP_OR,  OP_XOR, OP_AND,
                                  OP_NE,  OP_EQ,  OP_GE, OP_GT,  OP_LE,   OP_LT,  OP_SR,  OP_SL,
                                  OP_SUB, OP_ADD, OP_MOD, OP_DIV, OP_MUL, OP_NEG, OP_NOT, OP_LNOT};

bool known_operator(int64_t op) {
    const int n = number_of(op);
    // The range test guards the table access. Comparing the entry with the whole operator word
    // then rejects a word that merely shares a valid number.
    return n >= 3 && n < int(std::size(kEvaluated)) && kEvaluated[n] == op;
}

// Most operands are constants and arguments: read them without a call.
inline const expr_token *operand(Expr *x, const expr_token *t, expr_token *out) {
    switch (t->kind) {
    case EXPR_INT:
    case EXPR_FLOAT: *out = *t; return t + 1;
    case EXPR_INLET_INT:
    case EXPR_INLET_FLOAT:
        // An index out of range is left to ex_eval, which posts the error and returns null.
        if (t->value.v_int >= 0 && t->value.v_int < kMaxArgs) {
            out->value = x->slots[t->value.v_int].value;
            out->kind = t->kind == EXPR_INLET_INT ? EXPR_INT : EXPR_FLOAT;
            return t + 1;
        }
        return ex_eval(x, t, out);
    default: return ex_eval(x, t, out);
    }
}

// In prefix order the operands follow their operator, and evaluating one returns the position
// after its subtree, where the next begins. For 1 + 2 * 3 the tokens are + 1 * 2 3: the left
// operand is 1, the right starts at "*" and gives 6, and the result is 7.
const expr_token *eval_operator(Expr *x, const expr_token *t, expr_token *result) {
    const int64_t op = t->value.v_int;
    if (!known_operator(op)) {
        run_err(x, "ex_print: bad op 0x%p", reinterpret_cast<void *>(op));
        return nullptr;
    }
    // The end token must stop the walk here and before the right operand, or reading would run
    // past the compiled tokens.
    if (t[1].kind == EXPR_END) {
        run_err(x, "ex_eval: not enough nodes 1\n");
        return nullptr;
    }
    expr_token left{};
    const expr_token *next = operand(x, t + 1, &left);
    if (!next)
        return nullptr;
    // A unary operator ends after one operand; what follows belongs to the enclosing operator.
    if (is_unary(op)) {
        unary(op, left, result);
        return next;
    }
    if (next->kind == EXPR_END) {
        run_err(x, "ex_eval: not enough nodes 2\n");
        return nullptr;
    }
    expr_token right{};
    next = operand(x, next, &right);
    if (!next)
        return nullptr;
    // Kinds are checked after both subtrees have run, so a failure inside the right one is
    // reported before a bad left kind.
    if (!usable(left)) {
        run_err(x, "ex_eval(%d): bad left type %ld", report_number(op, true, false), long(left.kind));
        return nullptr;
    }
    if (!usable(right)) {
        run_err(x, "ex_eval(%d): bad right type %ld", report_number(op, false, left.kind == EXPR_FLOAT),
                long(right.kind));
        return nullptr;
    }
    binary(x, op, left, right, result);
    return next;
}

} // namespace

// Evaluates the subtree at t and returns the token after it, or null on failure. Operators, tables
// and functions lead back here for nested operands, so the depth of recursion follows the nesting
// of the expression.
const expr_token *ex_eval(Expr *x, const expr_token *t, expr_token *result) {
    switch (t->kind) {
    case EXPR_INT:
    case EXPR_FLOAT:
    case EXPR_SYMBOL: *result = *t; return t + 1;
    case EXPR_INLET_INT:
    case EXPR_INLET_FLOAT:
    case EXPR_SYMBOL_VALUE: {
        const int64_t i = t->value.v_int;
        if (i < 0 || i >= kMaxArgs) {
            run_err(x, "ex_eval: inlet number not set\n");
            return nullptr;
        }
        result->value = x->slots[i].value;
        // The kind comes from the token, not from the slot, whose word is copied as it stands.
        result->kind = t->kind == EXPR_INLET_INT ? EXPR_INT : t->kind == EXPR_INLET_FLOAT ? EXPR_FLOAT : EXPR_SYMBOL;
        return t + 1;
    }
    case EXPR_TABLE:
    case EXPR_INLET_SYMBOL: return eval_tab(x, t, result);
    case EXPR_FUNCTION: return eval_func(x, t, result);
    case EXPR_OPERATOR: return eval_operator(x, t, result);
    default: run_err(x, "ex_eval: unexpected type %d", int(t->kind)); return nullptr;
    }
}

// The flat form is preferred when there is one and counts as success; otherwise the prefix tokens
// are walked. False without a message means nothing was compiled.
bool ex_evaluate(Expr *x) {
    if (x->flat) {
        run_flat(x, x->flat, &x->result);
        return true;
    }
    if (!x->compiled)
        return false;
    // A local record keeps the previous x->result intact when the walk fails partway.
    expr_token result{};
    if (!ex_eval(x, x->compiled, &result))
        return false;
    x->result = result;
    return true;
}

} // namespace qor::expr
