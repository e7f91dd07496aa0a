/*
** objects/operators/int_math.h
** The integer arithmetic every number object shares. A patch can hand an
** object any 64-bit value or any double, so nothing here may trap or be
** undefined: sums, differences, products and negations wrap in two's
** complement, the one quotient that overflows (the most negative value by
** -1) wraps to itself with a remainder of 0, and shifts take the low six
** bits. A double becomes an integer through the messaging layer's one
** saturating truncation.
*/
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace qor::objects {

inline int64_t wrap_add(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}

inline int64_t wrap_sub(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}

inline int64_t wrap_mul(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}

inline int64_t wrap_neg(int64_t a) { return static_cast<int64_t>(0 - static_cast<uint64_t>(a)); }

// The absolute value of the most negative integer is itself.
inline int64_t wrap_abs(int64_t a) { return a < 0 ? wrap_neg(a) : a; }

// Callers never divide by 0 (the operators replace a right operand of 0).
inline int64_t quotient(int64_t a, int64_t b) { return b == -1 ? wrap_neg(a) : a / b; }

inline int64_t remainder(int64_t a, int64_t b) { return b == -1 ? 0 : a % b; }

inline int64_t shift_left(int64_t a, int64_t r) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) << (r & 63));
}

// Arithmetic: the sign is kept.
inline int64_t shift_right(int64_t a, int64_t r) { return a >> (r & 63); }

} // namespace qor::objects
