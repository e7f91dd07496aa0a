/*
** objects/expr/expr_eval.h
** What the evaluator, table access and the built-in functions share.
*/
#pragma once

#include "objects/expr/expr_record.h"

namespace qor::expr {

// A call evaluates its arguments into a fixed array of this many.
constexpr int kMaxCallArgs = 10;

// A token's number: a float truncated (NaN 0, saturating), an integer or
// a symbol's identity word as it is.
int64_t as_int(const expr_token &t);
double as_float(const expr_token &t);
void set_int(expr_token *t, int64_t v);
void set_float(expr_token *t, double v);

// Element access of a table token and the subtree of its index.
const expr_token *eval_tab(Expr *x, const expr_token *t, expr_token *result);
// A call of a function token and the subtrees of its arguments.
const expr_token *eval_func(Expr *x, const expr_token *t, expr_token *result);

// Brings any index into 0 .. size - 1 (size > 0); negative ones count
// from the end, so no index reaches outside the table.
inline int64_t wrap_index(int64_t i, int64_t size) {
    const int64_t r = i % size;
    return r < 0 ? r + size : r;
}

} // namespace qor::expr
