/*
** files/charsets/charset_utf8.cpp
** Checking that bytes are well-formed UTF-8, so that text of unknown
** origin can be told from text in a legacy single-byte encoding.
*/
#include "files/charsets/charset_utf8.h"
#include "qor/charset.h"

#include <cstdint>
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

// Where the run of ASCII bytes from i ends, sixteen bytes a step: most
// text is ASCII, and a file of megabytes is checked before it is used.
size_t ascii_run_end(const unsigned char *p, size_t i, size_t n) {
    constexpr uint64_t kHigh = 0x8080808080808080ull;
    for (; n - i >= 16; i += 16) {
        uint64_t a, b;
        std::memcpy(&a, p + i, 8);
        std::memcpy(&b, p + i + 8, 8);
        if ((a | b) & kHigh)
            break;
    }
    while (i < n && p[i] < 0x80)
        ++i;
    return i;
}

} // namespace
void utf8_end_at_whole_character(char *text, size_t size) {
    if (!text || size == 0)
        return;
    text[size - 1] = 0;
    const size_t n = std::strlen(text);
    if (n + 1 < size || n == 0)
        return;
    // Back to the lead byte of the last character, then keep it only when
    // all its bytes are there.
    size_t lead = n;
    while (lead > 0 && continuation(static_cast<unsigned char>(text[lead - 1])))
        lead--;
    if (lead == 0)
        return;
    lead--;
    const unsigned char b = static_cast<unsigned char>(text[lead]);
    const size_t want = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    if (n - lead < want)
        text[lead] = 0;
}

} // namespace qor

extern "C" {

qlong charset_isvalidutf8(const char *bytes, qlong length, qlong *ascii) {
    if (!bytes)
        return 0; // no text: nothing judged, the caller's flag as it was
    if (ascii)
        *ascii = 0;
    if (length < -1)
        return 0;
    // Without a length the terminator ends the text; with one, a zero
    // byte is only allowed as the last counted byte: text that goes on
    // after a zero is no text the system can hand on as a C string.
    const bool counted = length != -1;
    size_t n = counted ? static_cast<size_t>(length) : std::strlen(bytes);
    auto *p = reinterpret_cast<const unsigned char *>(bytes);
    if (counted && n > 1 && std::memchr(p, 0, n - 1)) {
        n = static_cast<size_t>(static_cast<const unsigned char *>(std::memchr(p, 0, n - 1)) - p);
        if (ascii)
            *ascii = qor::ascii_run_end(p, 0, n) == n ? 1 : 0;
        return 0;
    }
    bool only_ascii = true;
    for (size_t i = 0; i < n;) {
        i = qor::ascii_run_end(p, i, n);
        if (i == n)
            break;
        unsigned char b = p[i];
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

bool qor::utf8_valid_between_zeros(const char *bytes, size_t n) {
    for (size_t start = 0; start <= n;) {
        const void *zero = std::memchr(bytes + start, 0, n - start);
        const size_t end = zero ? size_t(static_cast<const char *>(zero) - bytes) : n;
        if (end > start && !charset_isvalidutf8(bytes + start, qlong(end - start), nullptr))
            return false;
        start = end + 1;
    }
    return true;
}
