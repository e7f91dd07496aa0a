/*
** files/json/json_float_text.cpp
** The text of a float in JSON documents. Fixed decimals keep every file
** written so far byte for byte; the exponent form takes over only where
** fifteen decimals lose the value (magnitudes below 5e-16, or more
** significant digits than the decimals hold), so reading a document back
** always gives the float that was written.
*/
#include "files/json/json_float_text.h"

#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace qor {
namespace {

constexpr double kExactIntegers = 9007199254740992.0; // 2^53

bool same_bits(double a, double b) {
    std::uint64_t x, y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}

// Whole values are most of a document's floats (coordinates, sizes);
// their fixed text is the integer and ".0", with nothing to check.
std::size_t whole_text(double value, char *text) {
    char *p = text;
    if (std::signbit(value))
        *p++ = '-';
    auto magnitude = static_cast<std::uint64_t>(std::fabs(value));
    p = std::to_chars(p, text + kJsonFloatTextMax, magnitude).ptr;
    *p++ = '.';
    *p++ = '0';
    return static_cast<std::size_t>(p - text);
}

// "%0.15f" with its zeros cut while another digit follows the point.
std::size_t fixed_text(double value, char *text) {
    auto r = std::to_chars(text, text + kJsonFloatTextMax, value, std::chars_format::fixed, 15);
    assert(r.ec == std::errc());
    char *end = r.ptr;
    while (end[-1] == '0' && end[-2] != '.')
        end--;
    return static_cast<std::size_t>(end - text);
}

bool reads_back(const char *text, std::size_t length, double value) {
    double back = 0;
    auto r = std::from_chars(text, text + length, back);
    return r.ec == std::errc() && same_bits(back, value);
}

} // namespace

std::size_t json_float_text(double value, char *text) {
    assert(std::isfinite(value));
    if (std::fabs(value) < kExactIntegers && value == std::trunc(value))
        return whole_text(value, text);
    std::size_t length = fixed_text(value, text);
    if (reads_back(text, length, value))
        return length;
    auto r = std::to_chars(text, text + kJsonFloatTextMax, value, std::chars_format::scientific);
    assert(r.ec == std::errc());
    return static_cast<std::size_t>(r.ptr - text);
}

} // namespace qor
