/*
** core/utilities/string_quote.cpp
** Wrapping text that holds white space in double quotes, so that it
** travels as one word of message text.
*/
#include "core/utilities/string_buffers.h"

#include <cassert>
#include <cctype>
#include <cstring>

namespace qor {
namespace {

// The test against 128 keeps bytes of UTF-8 sequences from counting as white space, whatever the
// locale says.
bool ascii_space(unsigned char c) { return c < 128 && std::isspace(c); }

bool locale_space(unsigned char c) { return std::isspace(c) != 0; }

bool has_locale_space(const char *text) {
    for (const char *p = text; *p; ++p)
        if (locale_space(static_cast<unsigned char>(*p)))
            return true;
    return false;
}

} // namespace

const char *quote_text(const char *text, char *out, size_t size) {
    assert(out && size >= 3);
    if (!text)
        return "";
    // Text already sitting in out is returned as it is, since the memcpy below must not copy
    // between overlapping ranges.
    if (!*text || text == out)
        return text;
    size_t len = std::strlen(text);
    // A lone quote character is both first and last, so the length check keeps it from passing as
    // quoted.
    if (len >= 2 && text[0] == '"' && text[len - 1] == '"')
        return text;
    // Two quotes and a terminator take 3 bytes: with size 2048 at most 2045 bytes are searched and
    // copied.
    size_t n = len < size - 3 ? len : size - 3;
    bool spaced = false;
    for (size_t i = 0; i < n && !spaced; ++i)
        spaced = ascii_space(static_cast<unsigned char>(text[i]));
    if (!spaced)
        return text;
    out[0] = '"';
    std::memcpy(out + 1, text, n);
    out[n + 1] = '"';
    out[n + 2] = 0;
    return out;
}

} // namespace qor

extern "C" {

const char *quotestring(const char *text) {
    static char buffer[qor::kQuoteBufferSize];
    return qor::quote_text(text, buffer, sizeof buffer);
}

void quotestring_copy(const char *src, char *dst, qlong escape) {
    if (!src || !dst)
        return;
    const char *open = "", *close = "";
    if (qor::has_locale_space(src)) {
        open = escape ? "\"\\\"" : "\"";
        close = escape ? "\\\"\"" : "\"";
    } else if (escape) {
        open = close = "\"";
    }
    size_t lo = std::strlen(open), ls = std::strlen(src), lc = std::strlen(close);
    // The text moves before the opening is written, so that src and dst may be the same buffer.
    // Beyond the text, dst needs room for up to 6 bytes of quotes and escapes plus the terminator.
    std::memmove(dst + lo, src, ls);
    std::memcpy(dst, open, lo);
    std::memcpy(dst + lo + ls, close, lc + 1);
}

} // extern "C"
