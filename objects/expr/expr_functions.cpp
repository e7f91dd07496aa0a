/*
** objects/expr/expr_functions.cpp
** The built-in functions, found by exact name when a text compiles, and
** the call that evaluates their arguments into a fixed array. Every
** function gives a result, posting what was wrong with its arguments.
*/
#include "objects/expr/expr_eval.h"
#include "objects/operators/int_math.h"

#include "core/messaging/dispatch.h"
#include "qor/message.h"
#include "qor/symbol.h"
#include "qor/table.h"
#include "qor/utils.h"

#include <cmath>
#include <cstring>

namespace qor::expr {
namespace {

using objects::wrap_add;
using objects::wrap_mul;

// Adapts a plain double function to the table's call signature, accepting an integer or float
// argument and always giving a float. A flattened program bypasses it: there the argument gets a
// ToFloat step when it is an integer, and F is called directly through the entry's math pointer.
template <double (*F)(double)> void float_fn(Expr *, int, const expr_token *a, expr_token *r) {
    set_float(r, F(as_float(a[0])));
}

// The smaller (or larger) argument with its own kind; the second on a tie.
template <bool Larger> void pick(Expr *, int, const expr_token *a, expr_token *r) {
    // One float is enough to compare both as floats, but the winner is copied with its own kind:
    // the smaller of 2 and 2.5 is the integer 2, of 3 and 2.5 the float 2.5. So the result's kind
    // is known beforehand only when both kinds agree, which is what Gives::SharedKind records.
    const bool floats = a[0].kind == EXPR_FLOAT || a[1].kind == EXPR_FLOAT;
    // Two integers are compared as integers, since large ones could become equal as doubles. A NaN
    // makes either comparison false and so picks the second argument.
    const bool first = floats ? (Larger ? as_float(a[0]) > as_float(a[1]) : as_float(a[0]) < as_float(a[1]))
                              : (Larger ? a[0].value.v_int > a[1].value.v_int : a[0].value.v_int < a[1].value.v_int);
    *r = a[first ? 0 : 1];
}

void fn_int(Expr *, int, const expr_token *a, expr_token *r) { set_int(r, as_int(a[0])); }
void fn_float(Expr *, int, const expr_token *a, expr_token *r) { set_float(r, as_float(a[0])); }

void fn_pow(Expr *, int, const expr_token *a, expr_token *r) {
    const double p = std::pow(as_float(a[0]), as_float(a[1]));
    // Two integers give an integer, so 2 to the power -1 is 0.5 and comes out as 0. This test has
    // to agree with Gives::IntsGiveInt in the table.
    if (a[0].kind == EXPR_INT && a[1].kind == EXPR_INT)
        set_int(r, truncate_float(p));
    else
        set_float(r, p);
}

void fn_atan2(Expr *, int, const expr_token *a, expr_token *r) {
    set_float(r, std::atan2(as_float(a[0]), as_float(a[1])));
}

void fn_fact(Expr *, int, const expr_token *a, expr_token *r) {
    const int64_t n = as_int(a[0]);
    // Negative input gives 0 without posting; 0 and 1 skip the loop below and give 1.
    if (n < 0) {
        set_int(r, 0);
        return;
    }
    // From 66 on the product holds 2^64 and wraps to 0: no need to go on.
    int64_t product = 1;
    // The bound also keeps a huge argument from holding up evaluation. Results are exact up to 20;
    // from 21 on the product exceeds 64 bits and wraps.
    for (int64_t i = 2; i <= n && i <= 66; i++)
        product = wrap_mul(product, i);
    set_int(r, product);
}

void fn_random(Expr *, int, const expr_token *a, expr_token *r) {
    const auto low = int32_t(as_int(a[0]));
    const auto high = int32_t(as_int(a[1]));
    // Subtracting as unsigned lets the difference wrap in 32 bits instead of overflowing a signed
    // type.
    const auto range = int32_t(uint32_t(high) - uint32_t(low));
    // Keeps 31 bits, so the draw is a fraction of 2^31 below one. With bounds 0 and 10, a draw of
    // 2^30 gives 5, and 10 itself is not reached. The product stays within 2^62 in magnitude, so
    // it fits 64 bits.
    const int64_t drawn = rerand() & 0x7fffffff;
    // An arithmetic shift rounds toward minus infinity.
    set_int(r, int64_t(low) + ((int64_t(range) * drawn) >> 31));
}

void fn_abs(Expr *, int, const expr_token *a, expr_token *r) {
    if (a[0].kind == EXPR_FLOAT)
        set_float(r, a[0].value.v_float < 0 ? -a[0].value.v_float : a[0].value.v_float);
    else
        set_int(r, objects::wrap_abs(a[0].value.v_int));
}

// The values of the table the first argument names; a missing table has
// none. False after posting when the argument is no name.
struct Table {
    symbol *name = nullptr;
    // Points into the table's own storage, so writes change the table itself; null whenever size
    // is 0.
    qlong *values = nullptr;
    qlong size = 0;
};

bool table_argument(Expr *x, const expr_token &a, const char *function, Table *t) {
    if (a.kind != EXPR_SYMBOL || !a.value.v_sym) {
        run_err(x, "%s: need a table name", function);
        return false;
    }
    t->name = a.value.v_sym;
    qlong **values = nullptr;
    qlong size = 0;
    // A failed lookup or an empty table leaves the defaults in place and still returns true, so
    // callers see size 0 and no message is posted.
    if (table_get(t->name, &values, &size) == 0 && values && *values && size > 0) {
        t->values = *values;
        t->size = size;
    }
    return true;
}

// Adds the values from first up to but not including end, wrapping on overflow. It checks no
// index, so callers pass bounds already clamped to the table; first at or past end gives 0.
int64_t sum_range(const Table &t, int64_t first, int64_t end) {
    int64_t sum = 0;
    for (int64_t i = first; i < end; i++)
        sum = wrap_add(sum, t.values[i]);
    return sum;
}

void fn_size(Expr *x, int, const expr_token *a, expr_token *r) {
    Table t;
    set_int(r, table_argument(x, a[0], "size", &t) ? t.size : 0);
}

void fn_sum(Expr *x, int, const expr_token *a, expr_token *r) {
    Table t;
    set_int(r, table_argument(x, a[0], "sum", &t) ? sum_range(t, 0, t.size) : 0);
}

void fn_avg(Expr *x, int, const expr_token *a, expr_token *r) {
    Table t;
    // The size test guards the division for a missing table. The integer division drops the
    // fraction toward zero: a sum of 7 over 2 values gives 3.
    set_int(r, table_argument(x, a[0], "avg", &t) && t.size > 0 ? sum_range(t, 0, t.size) / t.size : 0);
}

// The bounds of "Sum" and "Avg", clamped to the table: false after
// posting when they are not integers.
bool bounds(Expr *x, const expr_token *a, const char *function, const Table &t, int64_t *first, int64_t *end) {
    if (a[1].kind != EXPR_INT || a[2].kind != EXPR_INT) {
        run_err(x, "%s: boundries have to be int values", function);
        return false;
    }
    *first = a[1].value.v_int < 0 ? 0 : a[1].value.v_int;
    *end = a[2].value.v_int == -1 || a[2].value.v_int > t.size ? t.size : a[2].value.v_int;
    return true;
}

void fn_range_sum(Expr *x, int, const expr_token *a, expr_token *r) {
    Table t;
    int64_t first = 0, end = 0;
    set_int(r, 0);
    if (table_argument(x, a[0], "Sum", &t) && bounds(x, a, "Sum", t, &first, &end))
        set_int(r, sum_range(t, first, end));
}

void fn_range_avg(Expr *x, int, const expr_token *a, expr_token *r) {
    Table t;
    int64_t first = 0, end = 0;
    set_int(r, 0);
    // An empty range has to stop here, because its length is the divisor.
    if (table_argument(x, a[0], "Avg", &t) && bounds(x, a, "Avg", t, &first, &end) && first < end)
        set_int(r, sum_range(t, first, end) / (end - first));
}

void fn_store(Expr *x, int, const expr_token *a, expr_token *r) {
    Table t;
    set_int(r, 0);
    if (!table_argument(x, a[0], "store", &t))
        return;
    if (a[1].kind != EXPR_INT || a[2].kind != EXPR_INT) {
        run_err(x, "store: arguments have to be integer");
        return;
    }
    if (t.size > 0) {
        // A negative index writes to the first value, and one past the end wraps around: index 10
        // in a table of 8 writes to 2.
        t.values[a[1].value.v_int < 0 ? 0 : a[1].value.v_int % t.size] = a[2].value.v_int;
        table_dirty(t.name);
    }
    *r = a[2];
}

void fn_checksum(Expr *x, int, const expr_token *a, expr_token *r) {
    set_int(r, 0);
    object *formatter = gensym("__sxformat__")->thing;
    if (!formatter) {
        run_err(x, "checksum: no current object");
        return;
    }
    void *answer = object_method(formatter, gensym("checksum"), reinterpret_cast<void *>(as_int(a[0])),
                                 reinterpret_cast<void *>(as_int(a[1])),
                                 reinterpret_cast<void *>(as_int(a[2])));
    // Only the low byte of the method's answer is kept, so the result lies in 0 to 255.
    set_int(r, int64_t(reinterpret_cast<uintptr_t>(answer) & 0xff));
}

void fn_bitfill(Expr *, int, const expr_token *a, expr_token *r) { set_int(r, (as_int(a[0]) & 1) ? 127 : 0); }

void fn_fmod(Expr *, int, const expr_token *a, expr_token *r) {
    // A zero divisor becomes 1 without a message, so 5.5 and 0 give 0.5.
    const double divisor = as_float(a[1]);
    set_float(r, std::fmod(as_float(a[0]), divisor == 0.0 ? 1.0 : divisor));
}

// The library's functions are overloaded; these pick the double forms.
#define QOR_EXPR_MATH(name, call) \
    double name(double v) { return call(v); }
// Each of these serves twice in the table, inside float_fn and as the entry's math pointer, so the
// tree walk and the flattened program call the same function.
QOR_EXPR_MATH(m_sqrt, std::sqrt)
QOR_EXPR_MATH(m_exp, std::exp)
QOR_EXPR_MATH(m_log10, std::log10)
QOR_EXPR_MATH(m_log, std::log)
QOR_EXPR_MATH(m_sin, std::sin)
QOR_EXPR_MATH(m_cos, std::cos)
QOR_EXPR_MATH(m_tan, std::tan)
QOR_EXPR_MATH(m_asin, std::asin)
QOR_EXPR_MATH(m_acos, std::acos)
QOR_EXPR_MATH(m_atan, std::atan)
QOR_EXPR_MATH(m_sinh, std::sinh)
QOR_EXPR_MATH(m_cosh, std::cosh)
QOR_EXPR_MATH(m_tanh, std::tanh)
QOR_EXPR_MATH(m_round, std::round) // halves away from zero
QOR_EXPR_MATH(m_ceil, std::ceil)
QOR_EXPR_MATH(m_floor, std::floor)
#undef QOR_EXPR_MATH

} // namespace

// The kind given here must match what the function really sets: a flattened program copies only
// the result's bits and takes the kind from this column. The last column is for one-argument float
// functions that can be called directly, without tokens or posting.
const FunctionEntry g_ex_funcs[] = {
    {"min", pick<false>, 2, Gives::SharedKind},
    {"zod", pick<true>, 2, Gives::SharedKind},
    {"int", fn_int, 1, Gives::Int},
    {"float", fn_float, 1, Gives::Float},
    {"pow", fn_pow, 2, Gives::IntsGiveInt},
    {"sqrt", float_fn<m_sqrt>, 1, Gives::Float, m_sqrt},
    {"exp", float_fn<m_exp>, 1, Gives::Float, m_exp},
    {"log10", float_fn<m_log10>, 1, Gives::Float, m_log10},
    {"ln", float_fn<m_log>, 1, Gives::Float, m_log},
    {"log", float_fn<m_log>, 1, Gives::Float, m_log},
    {"sin", float_fn<m_sin>, 1, Gives::Float, m_sin},
    {"cos", float_fn<m_cos>, 1, Gives::Float, m_cos},
    {"tan", float_fn<m_tan>, 1, Gives::Float, m_tan},
    {"asin", float_fn<m_asin>, 1, Gives::Float, m_asin},
    {"acos", float_fn<m_acos>, 1, Gives::Float, m_acos},
    {"atan", float_fn<m_atan>, 1, Gives::Float, m_atan},
    {"atan2", fn_atan2, 2, Gives::Float},
    {"sinh", float_fn<m_sinh>, 1, Gives::Float, m_sinh},
    {"cosh", float_fn<m_cosh>, 1, Gives::Float, m_cosh},
    {"tanh", float_fn<m_tanh>, 1, Gives::Float, m_tanh},
    {"fact", fn_fact, 1, Gives::Int},
    {"random", fn_random, 2, Gives::Int},
    {"abs", fn_abs, 1, Gives::FirstKind},
    {"size", fn_size, 1, Gives::Int},
    {"sum", fn_sum, 1, Gives::Int},
    {"Sum", fn_range_sum, 3, Gives::Int},
    {"avg", fn_avg, 1, Gives::Int},
    {"Avg", fn_range_avg, 3, Gives::Int},
    {"store", fn_store, 3, Gives::Int},
    {"checksum", fn_checksum, 3, Gives::Int},
    {"bitfill", fn_bitfill, 1, Gives::Int},
    {"round", float_fn<m_round>, 1, Gives::Float, m_round},
    {"ceil", float_fn<m_ceil>, 1, Gives::Float, m_ceil},
    {"floor", float_fn<m_floor>, 1, Gives::Float, m_floor},
    {"fmod", fn_fmod, 2, Gives::Float},
    {nullptr, nullptr, 0, Gives::Int},
};

// Case matters, as "sum" and "Sum" are different functions. The scan stops at the entry with a
// null name, which must stay last.
const FunctionEntry *function_named(const char *name) {
    for (const FunctionEntry *f = g_ex_funcs; f->name; f++)
        if (std::strcmp(f->name, name) == 0)
            return f;
    return nullptr;
}

// Expects t at the function's token and returns the token after its last argument, or null on
// failure.
const expr_token *eval_func(Expr *x, const expr_token *t, expr_token *result) {
    const auto *f = static_cast<const FunctionEntry *>(t->value.v_ptr);
    if (f->arity > kMaxCallArgs) {
        run_err(x, "eval_func: asking too many arguments");
        return nullptr;
    }
    expr_token args[kMaxCallArgs] = {};
    const expr_token *next = t + 1;
    for (int i = 0; i < f->arity; i++) {
        // Each evaluation returns where the next argument begins, so arguments run left to right
        // and their messages come before the function's own. A failed one ends the call before the
        // function runs.
        next = ex_eval(x, next, &args[i]);
        if (!next)
            return nullptr;
    }
    f->function(x, f->arity, args, result);
    return next;
}

} // namespace qor::expr
