/*
** midiaudio/soundfiles/ieee_extended.cpp
** The 80-bit IEEE extended float, both ways.
**
** Format (big-endian, 10 bytes):
**   bit 79       sign
**   bits 78..64  exponent, bias 16383 (all ones: infinity or not a number)
**   bits 63..0   mantissa with an explicit integer bit at bit 63
*/
#include "midiaudio/soundfiles/ieee_extended.h"

#include "midiaudio/soundfiles/header_stream.h"
#include "qor/sndfile.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace qor::sndfile {

double ieee_80_to_double(const unsigned char *bytes) {
    const bool negative = bytes[0] & 0x80;
    const int exponent = ((bytes[0] & 0x7F) << 8) | bytes[1];
    const uint32_t high = big32(bytes + 2);
    const uint32_t low = big32(bytes + 6);
    double value = 0;
    if (exponent == 0 && high == 0 && low == 0)
        value = 0;
    else if (exponent == 0x7FFF)
        value = 1;
    else
        value = std::ldexp(double(high), exponent - 16383 - 31) +
                std::ldexp(double(low), exponent - 16383 - 63);
    return negative ? -value : value;
}

} // namespace qor::sndfile

extern "C" {

void double_to_ieee_80(unsigned char *bytes, double value) {
    if (!bytes)
        return;
    std::memset(bytes, 0, 10);
    if (value == 0)
        return;
    const bool negative = std::signbit(value);
    double magnitude = std::fabs(value);
    int exponent = 0;
    uint64_t mantissa = 0;
    if (std::isinf(magnitude) || std::isnan(magnitude)) {
        exponent = 0x7FFF;
        mantissa = std::isnan(magnitude) ? 0xC000000000000000ull : 0x8000000000000000ull;
    } else {
        int power = 0;
        // magnitude = fraction * 2^power, fraction in [0.5, 1): its 53 bits
        // fill the top of the 64-bit mantissa exactly.
        const double fraction = std::frexp(magnitude, &power);
        exponent = 16383 + power - 1;
        mantissa = uint64_t(std::ldexp(fraction, 64));
    }
    bytes[0] = uint8_t((negative ? 0x80 : 0) | ((exponent >> 8) & 0x7F));
    bytes[1] = uint8_t(exponent);
    qor::sndfile::put_big32(bytes + 2, uint32_t(mantissa >> 32));
    qor::sndfile::put_big32(bytes + 6, uint32_t(mantissa));
}

} // extern "C"
