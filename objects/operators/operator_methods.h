/*
** objects/operators/operator_methods.h
** The methods that compute, made for each operator from its description:
** `Op::fix(l, r)` for the integer form and, where the operator has one,
** `Op::flt(l, r)` for the float form. A result that is a truth value goes
** out as an int (1 or 0) in either form; a float form's other results go
** out as floats, whatever its outlet declares. These run once per message
** through a patch, so each is a plain call with the operation inlined.
*/
#pragma once

#include "core/messaging/dispatch.h"
#include "objects/operators/binop.h"
#include "objects/operators/int_math.h"

#include "core/classes/class_record.h"
#include "qor/inout.h"

#include <type_traits>

namespace qor::objects {

template <class Op>
concept HasFloatForm = requires(double l, double r) { Op::flt(l, r); };

template <class Op> void fix_bang(FixOperator *x) {
    outlet_int(x->out, static_cast<qlong>(Op::fix(x->left, x->right)));
}

template <class Op> void fix_int(FixOperator *x, qlong n) {
    x->left = n;
    fix_bang<Op>(x);
}

template <class Op> void fix_float(FixOperator *x, double f) { fix_int<Op>(x, qor::truncate_float(f)); }

template <class Op> void flt_bang(FltOperator *x) {
    const auto result = Op::flt(x->left, x->right);
    if constexpr (std::is_same_v<decltype(result), const bool>)
        outlet_int(x->out, result ? 1 : 0);
    else
        outlet_float(x->out, result);
}

template <class Op> void flt_int(FltOperator *x, qlong n) {
    x->left = static_cast<double>(n);
    flt_bang<Op>(x);
}

template <class Op> void flt_float(FltOperator *x, double f) {
    x->left = f;
    flt_bang<Op>(x);
}

// One pair of classes per operator, made once.
template <class Op> OperatorClasses &operator_classes() {
    static OperatorClasses classes;
    return classes;
}

template <class Op> void *operator_new(symbol *, qlong argc, atom *argv) {
    return binop_new(operator_classes<Op>(), argc, argv);
}

template <class Op> void make_operator() {
    OperatorClasses &classes = operator_classes<Op>();
    if (classes.fix)
        return;
    const method mnew = as_method(operator_new<Op>);
    // The integer form first: the name stays with the class registered first.
    classes.fix = mkfix(Op::text, Op::file, mnew, as_method(fix_int<Op>), as_method(fix_bang<Op>),
                        as_method(fix_float<Op>));
    if constexpr (HasFloatForm<Op>) {
        classes.float_outlet = Op::float_outlet;
        method mright = nullptr;
        if constexpr (requires(FltOperator *x, double r) { Op::set_right(x, r); })
            mright = as_method(Op::set_right);
        classes.flt = mkflt(Op::text, Op::file, mnew, as_method(flt_int<Op>),
                            as_method(flt_bang<Op>), as_method(flt_float<Op>), mright);
    }
}

} // namespace qor::objects
