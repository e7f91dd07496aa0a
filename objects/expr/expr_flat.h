/*
** objects/expr/expr_flat.h
** A compiled expression as a straight program over a small stack of
** typed words. Where the kinds of all operands are known before any
** value arrives (numbers, $i and $f arguments, operators, functions of
** numbers), the kinds decide every conversion once, at compile time,
** and evaluation runs without recursion, calls or kind tests. Anything
** else keeps the tree walk.
*/
#pragma once

#include "objects/expr/expr_record.h"

namespace qor::expr {

// The program for a compiled prefix sequence; null when some part of it
// needs the tree walk, or memory ran out. Freed with sysmem_freeptr.
FlatProgram *flatten(const expr_token *compiled);
// Runs the program into *result. It cannot fail: every problem that
// reaches it is posted and still gives a value.
void run_flat(Expr *x, const FlatProgram *program, expr_token *result);

} // namespace qor::expr
