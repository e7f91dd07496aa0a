/*
** files/charsets/charset_text.cpp
** Working on text whose encoding is not known yet or is UTF-8: the guess
** made when a text file is read, counting and stepping over UTF-8
** characters, and URL percent-encoding.
*/
#include "qor/charset.h"
#include "qor/symbol.h"

#include <cstring>

namespace qor {
namespace {

// The bytes a UTF-8 lead byte spans; any other byte stands alone.
int span_of(unsigned char b) {
    if (b >= 0xC2 && b <= 0xDF)
        return 2;
    if (b >= 0xE0 && b <= 0xEF)
        return 3;
    if (b >= 0xF0 && b <= 0xF4)
        return 4;
    return 1;
}

bool url_escaped(unsigned char b) {
    return b < 0x20 || b >= 0x7B || std::strchr(" \"#%'():<>[\\]^", b) != nullptr;
}

// Zero bytes in pairs over the first 90% of the text tell UTF-16 and
// binary data from a single-byte encoding.
bool looks_binary(const unsigned char *bytes, qlong length) {
    qlong threshold = qlong(double(length) * 0.1);
    if (threshold < 10 && length > 40)
        threshold = 10;
    qlong remaining = length;
    bool even_zero = false, odd_zero = false;
    const unsigned char *p = bytes;
    while (remaining > threshold && remaining >= 2) {
        if (p[0] == 0 && p[1] == 0)
            return true;
        if (p[0] == 0)
            even_zero = true;
        else if (p[1] == 0)
            odd_zero = true;
        if (even_zero && odd_zero)
            return true;
        p += 2;
        remaining -= 2;
    }
    return remaining > 0 && std::memchr(bytes, 0, size_t(remaining)) != nullptr;
}

} // namespace
} // namespace qor

using namespace qor;

extern "C" {

symbol *charset_whichencoding(const char *bytes, qlong length, qlong *ascii) {
    // A zero byte inside the counted text (a final one is a terminator)
    // is no UTF-8 text.
    const bool inner_zero = bytes && length > 1 && std::memchr(bytes, 0, size_t(length - 1));
    if (!inner_zero && charset_isvalidutf8(bytes, length, ascii))
        return gensym("utf-8");
    if (!bytes)
        return gensym("binary");
    if (length < 0)
        length = qlong(std::strlen(bytes));
    const auto *b = reinterpret_cast<const unsigned char *>(bytes);
    if (length >= 2 && b[0] == 0xFE && b[1] == 0xFF)
        return gensym("utf-16be");
    if (length >= 2 && b[0] == 0xFF && b[1] == 0xFE)
        return gensym("utf-16le");
    return gensym(looks_binary(b, length) ? "binary" : "macroman");
}

qlong charset_utf8_count(const char *text, qlong *bytecount) {
    qlong characters = 0, bytes = 0;
    if (text) {
        const auto *p = reinterpret_cast<const unsigned char *>(text);
        while (p[bytes]) {
            int span = span_of(p[bytes]);
            // A character cut short by the terminator ends at it.
            for (int i = 1; i < span; ++i)
                if (!p[bytes + i]) {
                    span = i;
                    break;
                }
            bytes += span;
            ++characters;
        }
    }
    if (bytecount)
        *bytecount = bytes;
    return characters;
}

char *charset_utf8_offset(char *text, qlong characters, qlong *bytecount) {
    if (!text) {
        if (bytecount)
            *bytecount = 0;
        return nullptr;
    }
    auto *p = reinterpret_cast<unsigned char *>(text);
    qlong moved = 0;
    if (characters >= 0) {
        for (qlong n = 0; n < characters && p[moved]; ++n) {
            const int span = span_of(p[moved]);
            int i = 1;
            while (i < span && p[moved + i])
                ++i;
            moved += i;
        }
    } else {
        for (qlong n = 0; n < -characters;) {
            --moved;
            if ((p[moved] & 0xC0) != 0x80)
                ++n;
        }
    }
    if (bytecount)
        *bytecount = moved;
    return text + moved;
}

qerr charset_urlencode(const char *text, char *out) {
    if (!text || !out)
        return QERR_GENERIC;
    static const char hex[] = "0123456789ABCDEF";
    for (const auto *p = reinterpret_cast<const unsigned char *>(text); *p; ++p) {
        if (url_escaped(*p)) {
            *out++ = '%';
            *out++ = hex[*p >> 4];
            *out++ = hex[*p & 0xF];
        } else {
            *out++ = char(*p);
        }
    }
    *out = 0;
    return QERR_NONE;
}

} // extern "C"
