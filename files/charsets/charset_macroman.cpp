/*
** files/charsets/charset_macroman.cpp
** Text in Mac Roman, the encoding of legacy documents, converted to UTF-8:
** whole texts and symbols.
*/
#include "files/charsets/charset_utf8.h"
#include "qor/charset.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cstring>

namespace qor {
namespace {

// Code points of the bytes 0x80 to 0xFF.
constexpr uint16_t kMacRomanHigh[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, // 80
    0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8, // 88
    0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, // 90
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, // 98
    0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF, // A0
    0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, // A8
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211, // B0
    0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, // B8
    0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, // C0
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153, // C8
    0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, // D0
    0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, // D8
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1, // E0
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, // E8
    0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC, // F0
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7, // F8
};

// Writes one code point and returns how many bytes it took, without a terminator. Sixteen bits
// never need more than three bytes: U+2022 becomes E2 80 A2.
size_t encode(uint16_t cp, char *out) {
    if (cp < 0x80) {
        out[0] = char(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = char(0xC0 | (cp >> 6));
        out[1] = char(0x80 | (cp & 0x3F));
        return 2;
    }
    out[0] = char(0xE0 | (cp >> 12));
    out[1] = char(0x80 | ((cp >> 6) & 0x3F));
    out[2] = char(0x80 | (cp & 0x3F));
    return 3;
}

// Bytes to convert: a negative length takes the text with its terminator,
// which is converted (and counted) like any other byte.
size_t span_of(const char *bytes, qlong length) {
    // A text "abc" with length -1 gives 4, so the converters' loops also carry its zero across.
    return length < 0 ? std::strlen(bytes) + 1 : size_t(length);
}

} // namespace
} // namespace qor

extern "C" {

char *charset_macromantoutf8(const char *bytes, qlong length, qlong *newlength) {
    if (newlength)
        *newlength = 0;
    if (!bytes)
        return nullptr;
    const size_t n = qor::span_of(bytes, length);
    // Every byte becomes at most three.
    if (n > (SIZE_MAX - 1) / 3)
        return nullptr;
    // The block passes to the caller, who releases it with sysmem_freeptr, as
    // charset_macromantoutf8_sym does.
    auto out = static_cast<char *>(sysmem_newptr(qlong(n * 3 + 1)));
    if (!out)
        return nullptr;
    size_t w = 0;
    for (size_t i = 0; i < n; ++i) {
        // Plain char may be signed; without the cast a high byte would turn negative, pass the
        // ASCII test and miss the table.
        auto c = static_cast<unsigned char>(bytes[i]);
        w += qor::encode(c < 0x80 ? c : qor::kMacRomanHigh[c - 0x80], out + w);
    }
    // This zero is extra and not counted. "abc" with length -1 ends in two zeros and reports 4.
    out[w] = 0;
    if (newlength)
        *newlength = qlong(w);
    return out;
}

char *charset_utf8tomacroman(const char *bytes, qlong length, qlong *newlength) {
    if (newlength)
        *newlength = 0;
    if (!bytes)
        return nullptr;
    const size_t n = qor::span_of(bytes, length);
    // Must come before the loop, which reads the bytes after a lead byte without checking them or
    // the end of the text.
    if (!qor::utf8_valid_between_zeros(bytes, n))
        return nullptr;
    // Each character takes at least one byte in UTF-8 and exactly one in Mac Roman, so the result
    // can't outgrow the input.
    auto out = static_cast<char *>(sysmem_newptr(qlong(n + 1)));
    if (!out)
        return nullptr;
    size_t w = 0;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes);
    for (size_t i = 0; i < n;) {
        uint32_t cp = p[i];
        size_t span = 1;
        // Tested from the highest lead byte down, so each branch needs only a lower bound. E2 82
        // AC gives 0x20AC, found at index 0x5B and written as byte DB.
        if (cp >= 0xF0) {
            cp = (cp & 0x07) << 18 | (p[i + 1] & 0x3Fu) << 12 | (p[i + 2] & 0x3Fu) << 6 | (p[i + 3] & 0x3Fu);
            span = 4;
        } else if (cp >= 0xE0) {
            cp = (cp & 0x0F) << 12 | (p[i + 1] & 0x3Fu) << 6 | (p[i + 2] & 0x3Fu);
            span = 3;
        } else if (cp >= 0xC0) {
            cp = (cp & 0x1F) << 6 | (p[i + 1] & 0x3Fu);
            span = 2;
        }
        i += span;
        if (cp < 0x80) {
            out[w++] = char(cp);
            continue;
        }
        size_t k = 0;
        // Compares single code points, so a letter followed by a separate combining accent such as
        // U+0301 finds no match. Four-byte characters lie above the 16-bit entries and never match
        // either.
        while (k < 128 && qor::kMacRomanHigh[k] != cp)
            ++k;
        // One such character fails the whole conversion; *newlength is still 0 from the start.
        if (k == 128) { // no Mac Roman character for it
            sysmem_freeptr(out);
            return nullptr;
        }
        out[w++] = char(0x80 + k);
    }
    out[w] = 0;
    if (newlength)
        *newlength = qlong(w);
    return out;
}

symbol *charset_macromantoutf8_sym(symbol *s) {
    if (!s || !s->name)
        return s;
    // Valid UTF-8, plain ASCII included, is kept. Mac Roman bytes that happen to form UTF-8, such
    // as C3 A9, therefore stay as they are.
    if (charset_isvalidutf8(s->name, -1, nullptr))
        return s;
    char *converted = charset_macromantoutf8(s->name, -1, nullptr);
    if (!converted)
        return s;
    symbol *result = gensym(converted);
    sysmem_freeptr(converted);
    return result ? result : s;
}

} // extern "C"
