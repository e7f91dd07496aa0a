/*
** objects/operators/binop.h
** What every operator object shares: its two instance layouts (64-bit
** integers, or doubles when the box was typed with a float), the two
** classes of one operator, and their making. The methods that compute are
** templates over an operator (operator_methods.h); the operators
** themselves are listed in operator_table.cpp.
*/
#pragma once

#include "qor/class.h"
#include "qor/inout.h"
#include "qor/object.h"

#include <cstdint>

namespace qor::objects {

struct FixOperator {
    object ob;
    outlet *out;
    int64_t left;
    int64_t right;
};

struct FltOperator {
    object ob;
    outlet *out;
    double left;
    double right;
};

// The integer form is the one registered under the operator's text; the
// float form is reached only through it, so it keeps both.
struct OperatorClasses {
    qorclass *fix = nullptr;
    qorclass *flt = nullptr; // null for the integer-only operators
    bool float_outlet = false; // the float form's outlet is declared "float"
};

/* The instance a box's creation arguments ask for: the float form for a
   float first argument, else the integer form. A float argument to an
   integer-only operator posts "int only" for the box being made and makes
   nothing. The right operand is set as the right inlet would set it. */
void *binop_new(const OperatorClasses &classes, qlong argc, atom *argv);

/* The integer form: registered in "box" under the text, with the shared
   "set", "in1", "assist", "inletinfo" and "opname". For "/" and "%" the
   right inlet turns 0 into 1. */
qorclass *mkfix(const char *text, const char *file, method mnew, method mint, method mbang,
                method mfloat);

/* The float form, likewise ("ft1" stores the right operand as it comes
   unless mright replaces it). Its registration is refused, the integer
   form holding the name; it still becomes a box class. */
qorclass *mkflt(const char *text, const char *file, method mnew, method mint, method mbang,
                method mfloat, method mright);

/* The largest text "opname" writes, terminator included. */
constexpr size_t kOpnameMax = 256;

} // namespace qor::objects
