/*
** objects/expr/expr_record.h
** The expression object every user of the language holds ("expr" boxes,
** "if" boxes, external objects), the operator codes, the function table's
** entry and the entries the compiler and the evaluator offer each other.
*/
#pragma once

#include "qor/expr.h"
#include "qor/class.h"
#include "qor/types.h"

#include <atomic>
#include <cstdint>

namespace qor::expr {

constexpr int kMaxArgs = EXPR_MAX_ARGS;

// An operator's code is its precedence * 65536 + its number; higher
// precedence binds tighter.
constexpr int64_t op_code(int precedence, int number) { return int64_t(precedence) * 65536 + number; }
constexpr int precedence_of(int64_t code) { return int(code >> 16); }
constexpr int number_of(int64_t code) { return int(code & 0xffff); }

enum Operator : int64_t {
    OP_SEMI = op_code(1, 1),
    OP_COMMA = op_code(2, 2),
    OP_LOR = op_code(3, 3),
    OP_LAND = op_code(4, 4),
    OP_OR = op_code(5, 5),
    OP_XOR = op_code(6, 6),
    OP_AND = op_code(7, 7),
    OP_NE = op_code(8, 8),
    OP_EQ = op_code(8, 9),
    OP_GE = op_code(9, 10),
    OP_GT = op_code(9, 11),
    OP_LE = op_code(9, 12),
    OP_LT = op_code(9, 13),
    OP_SR = op_code(10, 14),
    OP_SL = op_code(10, 15),
    OP_SUB = op_code(11, 16),
    OP_ADD = op_code(11, 17),
    OP_MOD = op_code(12, 18),
    OP_DIV = op_code(12, 19),
    OP_MUL = op_code(12, 20),
    OP_NEG = op_code(13, 21),
    OP_NOT = op_code(13, 22), // bitwise complement
    OP_LNOT = op_code(13, 23),
    OP_RB = op_code(14, 24),
    OP_LB = op_code(14, 25),
    OP_RP = op_code(14, 26),
    OP_LP = op_code(14, 27),
};

inline bool is_unary(int64_t code) { return code == OP_NEG || code == OP_NOT || code == OP_LNOT; }

// The text an operator is written as; null for an unknown code.
const char *operator_text(int64_t code);

struct Expr;
using ExprFunction = void (*)(Expr *x, int argc, const expr_token *argv, expr_token *result);

// The kind of a function's result, where the kinds of its arguments
// decide it; the flat form relies on it to type its stack.
enum class Gives : uint8_t {
    Float,
    Int,
    FirstKind,   // the kind of the first argument
    SharedKind,  // the arguments' kind when both have the same; else unknown
    IntsGiveInt, // an integer when every argument is one, else a float
};

struct FunctionEntry {
    const char *name;
    ExprFunction function;
    int arity;
    Gives gives;
    double (*math)(double) = nullptr; // the plain form of a one-argument float function
};

// The built-in functions, ended by an entry with a null name.
extern const FunctionEntry g_ex_funcs[];
const FunctionEntry *function_named(const char *name);

struct FlatProgram;

struct Expr {
    object ob;
    void *out;            // the "expr" box's outlet; none for other users
    expr_token *compiled; // prefix order, ended by EXPR_END; null until compiled
    FlatProgram *flat;    // the same, as a typed stack program; null where it cannot be
    int used_slots;       // one past the highest argument the text names
    expr_token slots[kMaxArgs];
    int32_t slot_atoms[kMaxArgs]; // the atom type each argument takes from outside: atom_taken_by()
    expr_token result;
};

// The atom type an argument of this kind takes from an atom: numbers and
// symbols as they are; any other kind takes none, as no atom's type is
// out of the 16-bit range.
constexpr int32_t atom_taken_by(int64_t slot_kind) {
    return slot_kind == EXPR_INLET_INT     ? ATOM_LONG
           : slot_kind == EXPR_INLET_FLOAT  ? ATOM_FLOAT
           : slot_kind == EXPR_INLET_SYMBOL ? ATOM_SYM
                                            : INT32_MIN;
}

// Compiles the text into x->compiled: 0, or 1 after posting every problem
// (nothing is posted for an empty text). The slots' kinds must be clear.
int ex_new(Expr *x, const char *text);
// Evaluates the compiled sequence into x->result: true, or false after
// posting why there is no result.
bool ex_evaluate(Expr *x);
// Evaluates the subtree at t: the position after it, or null.
const expr_token *ex_eval(Expr *x, const expr_token *t, expr_token *result);
// Posts the tokens up to the end token, one line each, then an empty line.
void ex_print(const expr_token *t);
// A run-time problem, at most 255 characters, as an error of x.
void run_err(Expr *x, const char *fmt, ...) QOR_PRINTF(2, 3);

// The class every expression object belongs to, registered on first use.
qorclass *expr_class();
// The class once registered: read on every evaluation by external
// objects, from any thread. No expression exists before the class does.
extern std::atomic<qorclass *> g_expr_class;

// A new expression object with clear slots and nothing compiled; null
// when memory ran out.
Expr *expr_alloc();

// The atoms as text, each followed by a blank, cut at size - 1 bytes.
void argstostr(qlong argc, const atom *argv, char *buffer, qlong size);
constexpr qlong kTextSize = 256;

} // namespace qor::expr
