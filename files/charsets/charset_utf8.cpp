/*
** files/charsets/charset_utf8.cpp
** Checking that bytes are well-formed UTF-8, so that text of unknown
** origin can be told from text in a legacy single-byte encoding.
*/
#include "qor/charset.h"

#include <cstring>

namespace qor {
namespace {

// Bounds of the second byte after each kind of lead byte, which rule out
// overlong forms, surrogates and values beyond U+10FFFF in one test.
struct Lead {
    int length;
    unsigned char low, high;
};

Lead lead_of(unsigned char b) {
    if (b >= 0xC2 && b <= 0xDF)
        return {2, 0x80, 0xBF};
    if (b == 0xE0)
        return {3, 0xA0, 0xBF};
    if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF)
        return {3, 0x80, 0xBF};
    if (b == 0xED)
        return {3, 0x80, 0x9F};
    if (b == 0xF0)
        return {4, 0x90, 0xBF};
    if (b >= 0xF1 && b <= 0xF3)
        return {4, 0x80, 0xBF};
    if (b == 0xF4)
        return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

bool continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

} // namespace
} // namespace qor

extern "C" {

qlong charset_isvalidutf8(const char *bytes, qlong length, qlong *ascii) {
    if (ascii)
        *ascii = 0;
    if (!bytes || length < -1)
        return 0;
    size_t n = length == -1 ? std::strlen(bytes) : static_cast<size_t>(length);
    auto *p = reinterpret_cast<const unsigned char *>(bytes);
    bool only_ascii = true;
    for (size_t i = 0; i < n;) {
        unsigned char b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        only_ascii = false;
        qor::Lead lead = qor::lead_of(b);
        if (!lead.length || n - i < static_cast<size_t>(lead.length))
            return 0;
        if (p[i + 1] < lead.low || p[i + 1] > lead.high)
            return 0;
        for (int k = 2; k < lead.length; ++k)
            if (!qor::continuation(p[i + k]))
                return 0;
        i += static_cast<size_t>(lead.length);
    }
    if (ascii)
        *ascii = only_ascii ? 1 : 0;
    return 1;
}

} // extern "C"
