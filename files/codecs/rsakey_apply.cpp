/*
** files/codecs/rsakey_apply.cpp
** Applying an RSA key, given as text, to a byte string read as a number
** whose first byte is least significant. The key is checked here rather
** than left to the key class, which clears the value and asserts on a
** key it cannot use.
*/
#include "core/utilities/c_edge.h"
#include "files/codecs/codecs_internal.h"
#include "qor/crypto.h"
#include "qor/sysmem.h"

#include <juce_cryptography/juce_cryptography.h>

#include <cstring>

namespace qor {
namespace {

bool is_hex(std::string_view s) {
    if (s.empty())
        return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

// The two parts of "exponent,modulus", or false when the text is not two
// hexadecimal numbers around one comma or a part is zero.
bool parse_key(const char *key, juce::BigInteger &exponent, juce::BigInteger &modulus) {
    const std::string_view text(key);
    const size_t comma = text.find(',');
    if (comma == std::string_view::npos)
        return false;
    const std::string_view first = text.substr(0, comma), second = text.substr(comma + 1);
    if (!is_hex(first) || !is_hex(second))
        return false;
    exponent.parseString(juce::String(first.data(), first.size()), 16);
    modulus.parseString(juce::String(second.data(), second.size()), 16);
    return !exponent.isZero() && !modulus.isZero();
}

} // namespace

size_t rsakey_modulussize(const char *key) {
    juce::BigInteger exponent, modulus;
    if (!parse_key(key, exponent, modulus))
        return 0;
    return size_t(modulus.getHighestBit()) / 8 + 1;
}

bool rsakey_applytobytes(const char *key, const void *bytes, size_t length, std::string &out) {
    juce::BigInteger exponent, modulus;
    if (!parse_key(key, exponent, modulus))
        return false;
    juce::BigInteger value;
    value.loadFromMemoryBlock(juce::MemoryBlock(bytes, length));
    if (value.isZero())
        return false;
    // The text is known well-formed, so the key class reads the same parts.
    const juce::RSAKey rsa{juce::String(key)};
    if (!rsa.applyToValue(value))
        return false;
    const juce::MemoryBlock result = value.toMemoryBlock();
    out.assign(static_cast<const char *>(result.getData()), result.getSize());
    return true;
}

} // namespace qor

extern "C" qerr rsakey_apply(const char *key, const char *bytes, qlong length, char **out,
                             qlong *outlength) {
    if (out)
        *out = nullptr;
    if (outlength)
        *outlength = 0;
    if (!key || !bytes || !out || !outlength || length <= 0)
        return QERR_GENERIC;
    return qor::edge(QERR_GENERIC, [&] {
        std::string result;
        if (!qor::rsakey_applytobytes(key, bytes, size_t(length), result))
            return QERR_GENERIC;
        char *block = static_cast<char *>(sysmem_newptrclear(qlong(result.size()) + 1));
        if (!block)
            return QERR_GENERIC;
        std::memcpy(block, result.data(), result.size());
        *out = block;
        *outlength = qlong(result.size());
        return QERR_NONE;
    });
}
