/*
** objects/operators/operator_table.cpp
** The seventeen operators: the text a box is typed with, the file their
** documentation lives under, and what each form computes. Integer results
** wrap in two's complement and never trap; "/" and "%" never see a right
** operand of 0. The float "/" multiplies by the reciprocal kept when the
** right operand is set, so a right operand of 0.0 gives infinity (or NaN
** for 0). The float "%" declares an int outlet and still sends floats:
** an outlet looks up each receiver's method by what it sends.
*/
#include "objects/objects_entries.h"
#include "objects/operators/operator_methods.h"

#include <cmath>
#include <mutex>

namespace qor::objects {
namespace {

struct Plus {
    static constexpr const char *text = "+", *file = "plus";
    static constexpr bool float_outlet = true;
    static int64_t fix(int64_t l, int64_t r) { return wrap_add(l, r); }
    static double flt(double l, double r) { return l + r; }
};

struct Minus {
    static constexpr const char *text = "-", *file = "minus";
    static constexpr bool float_outlet = true;
    static int64_t fix(int64_t l, int64_t r) { return wrap_sub(l, r); }
    static double flt(double l, double r) { return l - r; }
};

struct Times {
    static constexpr const char *text = "*", *file = "times";
    static constexpr bool float_outlet = true;
    static int64_t fix(int64_t l, int64_t r) { return wrap_mul(l, r); }
    static double flt(double l, double r) { return l * r; }
};

struct Div {
    static constexpr const char *text = "/", *file = "div";
    static constexpr bool float_outlet = true;
    static int64_t fix(int64_t l, int64_t r) { return quotient(l, r); }
    static double flt(double l, double r) { return l * r; } // r holds the reciprocal
    static void set_right(FltOperator *x, double r) { x->right = 1.0 / r; }
};

struct GreaterThan {
    static constexpr const char *text = ">", *file = "greaterthan";
    static constexpr bool float_outlet = false;
    static bool fix(int64_t l, int64_t r) { return l > r; }
    static bool flt(double l, double r) { return l > r; }
};

struct GreaterThanEq {
    static constexpr const char *text = ">=", *file = "greaterthaneq";
    static constexpr bool float_outlet = false;
    static bool fix(int64_t l, int64_t r) { return l >= r; }
    static bool flt(double l, double r) { return l >= r; }
};

struct LessThan {
    static constexpr const char *text = "<", *file = "lessthan";
    static constexpr bool float_outlet = false;
    static bool fix(int64_t l, int64_t r) { return l < r; }
    static bool flt(double l, double r) { return l < r; }
};

struct LessThanEq {
    static constexpr const char *text = "<=", *file = "lessthaneq";
    static constexpr bool float_outlet = false;
    static bool fix(int64_t l, int64_t r) { return l <= r; }
    static bool flt(double l, double r) { return l <= r; }
};

struct Equals {
    static constexpr const char *text = "==", *file = "equals";
    static constexpr bool float_outlet = false;
    static bool fix(int64_t l, int64_t r) { return l == r; }
    static bool flt(double l, double r) { return l == r; }
};

struct NotEquals {
    static constexpr const char *text = "!=", *file = "notequals";
    static constexpr bool float_outlet = false;
    static bool fix(int64_t l, int64_t r) { return l != r; }
    static bool flt(double l, double r) { return l != r; }
};

struct LogAnd {
    static constexpr const char *text = "&&", *file = "logand";
    static bool fix(int64_t l, int64_t r) { return l && r; }
};

struct BitAnd {
    static constexpr const char *text = "&", *file = "bitand";
    static int64_t fix(int64_t l, int64_t r) { return l & r; }
};

struct LogOr {
    static constexpr const char *text = "||", *file = "logor";
    static bool fix(int64_t l, int64_t r) { return l || r; }
};

struct BitOr {
    static constexpr const char *text = "|", *file = "bitor";
    static int64_t fix(int64_t l, int64_t r) { return l | r; }
};

struct Modulo {
    static constexpr const char *text = "%", *file = "modulo";
    static constexpr bool float_outlet = false;
    static int64_t fix(int64_t l, int64_t r) { return remainder(l, r); }
    static double flt(double l, double r) { return std::fmod(l, r); }
};

struct ShiftRight {
    static constexpr const char *text = ">>", *file = "shiftright";
    static int64_t fix(int64_t l, int64_t r) { return shift_right(l, r); }
};

struct ShiftLeft {
    static constexpr const char *text = "<<", *file = "shiftleft";
    static int64_t fix(int64_t l, int64_t r) { return shift_left(l, r); }
};

void make_operators() {
    make_operator<Plus>();
    make_operator<Minus>();
    make_operator<Times>();
    make_operator<Div>();
    make_operator<GreaterThan>();
    make_operator<GreaterThanEq>();
    make_operator<LessThan>();
    make_operator<LessThanEq>();
    make_operator<Equals>();
    make_operator<NotEquals>();
    make_operator<LogAnd>();
    make_operator<BitAnd>();
    make_operator<LogOr>();
    make_operator<BitOr>();
    make_operator<Modulo>();
    make_operator<ShiftRight>();
    make_operator<ShiftLeft>();
}

} // namespace
} // namespace qor::objects

// Early start-up makes the operators before any other object class.
void obj2_init() {
    static std::once_flag once;
    std::call_once(once, qor::objects::make_operators);
}
