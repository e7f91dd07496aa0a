/*
** files/codecs/compression_body.cpp
** The encoded body of compressed text: zlib-format data in the base-64
** text form of memory blocks. Both directions drive zlib itself rather
** than the UI library's zlib streams, which make the same bytes but cannot
** report failure: their reader ends a damaged or cut-short stream exactly
** as it ends a sound one (and a damaged body must be refused, not handed
** on as whatever inflated), and their writer loops or throws from its
** destructor when zlib cannot start or memory runs out.
*/
#include "files/codecs/codecs_internal.h"

#include <juce_core/juce_core.h>
#include <zlib.h>

#include <algorithm>
#include <cassert>
#include <climits>
#include <new>

namespace qor {
namespace {

constexpr int kLevel = 9;
constexpr int kWindowBits = 15; // 32 KB window, zlib header and Adler-32
constexpr size_t kGrowth = 32768;
constexpr size_t kLeastFree = 1024;

// The length before the "." of an encoding, when it is 1 to 10 digits
// and fits the int that the memory block's decoder reads it into.
bool parse_count(std::string_view digits, size_t &count) {
    if (digits.empty() || digits.size() > 10)
        return false;
    unsigned long long n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + unsigned(c - '0');
    }
    if (n > INT_MAX)
        return false;
    count = size_t(n);
    return true;
}

// The compressed bytes of an encoding, or false when the characters after
// the "." are not exactly the ones its length needs.
bool base64_decode(std::string_view encoded, juce::MemoryBlock &block) {
    const size_t dot = encoded.find('.');
    size_t count = 0;
    if (dot == std::string_view::npos || !parse_count(encoded.substr(0, dot), count))
        return false;
    if (encoded.size() - dot - 1 != (count * 8 + 5) / 6)
        return false;
    return block.fromBase64Encoding(juce::String(encoded.data(), encoded.size())) &&
           block.getSize() == count;
}

// Inflates all of `in`; true only when the stream ends exactly at the end
// of the input with its check value correct and no more than `limit`
// bytes came out (`too_large` says which refusal it was).
bool inflate_all(const juce::MemoryBlock &in, std::string &out, size_t limit, bool *too_large) {
    z_stream z{};
    if (inflateInit2(&z, kWindowBits) != Z_OK)
        throw std::bad_alloc();
    struct End {
        z_stream &z;
        ~End() { inflateEnd(&z); }
    } end{z};
    z.next_in = static_cast<Bytef *>(const_cast<void *>(in.getData()));
    z.avail_in = uInt(in.getSize());
    size_t produced = 0;
    for (;;) {
        if (out.size() - produced < kLeastFree)
            out.resize(out.size() + kGrowth);
        const size_t room = std::min(out.size() - produced, size_t(UINT_MAX));
        z.next_out = reinterpret_cast<Bytef *>(out.data() + produced);
        z.avail_out = uInt(room);
        const int rc = inflate(&z, Z_NO_FLUSH);
        produced += room - z.avail_out;
        if (produced > limit) {
            if (too_large)
                *too_large = true;
            out.clear();
            return false;
        }
        if (rc == Z_STREAM_END) {
            out.resize(produced);
            return z.avail_in == 0;
        }
        if (rc == Z_MEM_ERROR)
            throw std::bad_alloc();
        // There is always room to write, so anything else (Z_BUF_ERROR
        // among them) means damaged data or input that ran out first.
        if (rc != Z_OK)
            return false;
    }
}

} // namespace

bool compression_isbodychar(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' ||
           c == '+';
}

std::string compression_encode(const char *data, size_t length) {
    z_stream z{};
    if (deflateInit2(&z, kLevel, Z_DEFLATED, kWindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::bad_alloc();
    struct End {
        z_stream &z;
        ~End() { deflateEnd(&z); }
    } end{z};
    assert(length <= kCompressionMaxInput);
    // With room for the bound, one Z_FINISH call completes the stream.
    std::string compressed(deflateBound(&z, uLong(length)), '\0');
    z.next_out = reinterpret_cast<Bytef *>(compressed.data());
    z.avail_out = uInt(compressed.size());
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
    z.avail_in = uInt(length);
    if (deflate(&z, Z_FINISH) != Z_STREAM_END)
        throw std::bad_alloc();
    juce::MemoryBlock block(compressed.data(), z.total_out);
    return block.toBase64Encoding().toStdString();
}

bool compression_decode(std::string_view encoded, std::string &out, size_t limit, bool *too_large) {
    juce::MemoryBlock block;
    if (!base64_decode(encoded, block))
        return false;
    out.clear();
    return inflate_all(block, out, limit, too_large);
}

} // namespace qor
