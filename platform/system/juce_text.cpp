/*
** platform/system/juce_text.cpp
** UTF-8 to the toolkit's strings, strictly decoded (see the header).
*/
#include "platform/system/juce_text.h"

#include <cstring>

namespace {

// The length of the sequence a lead byte starts, 0 for a byte no
// sequence starts with.
int sequence_length(unsigned char lead) {
    if (lead < 0x80)
        return 1;
    if (lead >= 0xc2 && lead <= 0xdf)
        return 2;
    if (lead >= 0xe0 && lead <= 0xef)
        return 3;
    if (lead >= 0xf0 && lead <= 0xf4)
        return 4;
    return 0;
}

// The code point of the well-formed sequence at s (n bytes long), or -1:
// continuation bytes, overlong forms, surrogates and values past U+10FFFF
// are checked, and an encoded zero is refused.
long decode(const unsigned char *s, size_t left, int &n) {
    n = sequence_length(s[0]);
    if (n == 0 || size_t(n) > left)
        return -1;
    if (n == 1)
        return s[0] == 0 ? -1 : s[0];
    long c = s[0] & (0x7f >> n);
    for (int i = 1; i < n; i++) {
        if ((s[i] & 0xc0) != 0x80)
            return -1;
        c = (c << 6) | (s[i] & 0x3f);
    }
    static const long least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < least[n] || (c >= 0xd800 && c <= 0xdfff) || c > 0x10ffff)
        return -1;
    return c;
}

} // namespace

namespace qor {

bool utf8_well_formed(const char *utf8, size_t bytes) {
    const auto *s = reinterpret_cast<const unsigned char *>(utf8);
    for (size_t at = 0; at < bytes;) {
        int n = 0;
        if (decode(s + at, bytes - at, n) < 0)
            return false;
        at += size_t(n);
    }
    return true;
}

juce::String juce_text(const char *utf8, int bytes) {
    if (!utf8)
        return {};
    // A zero ends the text, as it does for the toolkit.
    const size_t size = bytes < 0 ? std::strlen(utf8) : strnlen(utf8, size_t(bytes));
    if (utf8_well_formed(utf8, size))
        return juce::String::fromUTF8(utf8, int(size));
    const auto *s = reinterpret_cast<const unsigned char *>(utf8);
    juce::String out;
    out.preallocateBytes(size + 8);
    for (size_t at = 0; at < size;) {
        int n = 0;
        const long c = decode(s + at, size - at, n);
        if (c < 0) {
            out += juce::String::charToString(juce::juce_wchar(0xfffd));
            n = 1;
        } else {
            out += juce::String::charToString(juce::juce_wchar(c));
        }
        at += size_t(n);
    }
    return out;
}

} // namespace qor
