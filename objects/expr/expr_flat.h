/*
** objects/expr/expr_flat.h
** A compiled expression as a straight program over a small stack of
** typed words. Where the kinds of all operands are known before any
** value arrives (numbers, $i and $f arguments, operators, functions of
** numbers), the kinds decide every conversion once, at compile time,
** and evaluation runs without recursion, calls or kind tests. Anything
** else keeps the tree walk. Where every value is a float and nothing
** can post, the program also holds the expression as a tree of nodes
** each specialised for its operator and the sources of its operands, so
** that such an expression costs a call a node and no decoding.
*/
#pragma once

#include "objects/expr/expr_record.h"

namespace qor::expr {

struct FloatNode;
using FloatNodeRun = double (*)(const FloatNode *node, const Expr *x);

// One operation of a float tree: its operands are arguments, constants or
// other nodes, as `run` was chosen for.
struct FloatNode {
    FloatNodeRun run;
    double (*math)(double); // a function node's function
    struct Operand {
        const FloatNode *node;
        double constant;
        int32_t slot;
    } in[2];
};

// The steps follow the record in the same block, then the nodes.
struct FlatProgram {
    int64_t result_kind;
    const FloatNode *root; // the float tree; null where the steps must run
};

// The float tree's value, read from the arguments as they stand. Only a
// number is final: the sign of a NaN made of two NaNs follows the order
// the compiled code happens to give the operands, so the steps, which
// agree with the tree walk there, decide a NaN.
inline double run_float_tree(const Expr *x, const FlatProgram *program) {
    return program->root->run(program->root, x);
}

// The program for a compiled prefix sequence; null when some part of it
// needs the tree walk, or memory ran out. Freed with sysmem_freeptr.
FlatProgram *flatten(const expr_token *compiled);
// Runs the program into *result. It cannot fail: every problem that
// reaches it is posted and still gives a value.
void run_flat(Expr *x, const FlatProgram *program, expr_token *result);

} // namespace qor::expr
