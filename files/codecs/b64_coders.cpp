/*
** files/codecs/b64_coders.cpp
** Standard base64 through OpenSSL. Encoding runs its base64 filter over a
** memory sink; decoding first checks the text itself (alphabet, "=" only
** at the end, whole groups), since the library's decoder skips or stops at
** what it does not understand and would hand on part of a damaged text.
*/
#include "core/utilities/c_edge.h"
#include "qor/base64.h"
#include "qor/sysmem.h"

#include <openssl/bio.h>
#include <openssl/buffer.h>
#include <openssl/evp.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

namespace qor {
namespace {

// A filter chain that frees itself.
struct Chain {
    BIO *top = nullptr;
    ~Chain() {
        if (top)
            BIO_free_all(top);
    }
};

// The base64 text of the bytes, or false when the library fails.
bool encode(const char *bytes, size_t length, bool linebreaks, std::string &text) {
    Chain chain;
    BIO *filter = BIO_new(BIO_f_base64());
    BIO *sink = BIO_new(BIO_s_mem());
    if (!filter || !sink) {
        BIO_free(filter);
        BIO_free(sink);
        return false;
    }
    chain.top = BIO_push(filter, sink);
    if (!linebreaks)
        BIO_set_flags(chain.top, BIO_FLAGS_BASE64_NO_NL);
    while (length > 0) {
        const int chunk = int(std::min(length, size_t(1) << 30));
        if (BIO_write(chain.top, bytes, chunk) != chunk)
            return false;
        bytes += chunk;
        length -= size_t(chunk);
    }
    if (BIO_flush(chain.top) != 1)
        return false;
    BUF_MEM *buffer = nullptr;
    BIO_get_mem_ptr(sink, &buffer);
    text.assign(buffer->data, buffer->length);
    return true;
}

bool is_alphabet(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
}

// The text without its line breaks (when they are allowed), or false when
// it is not base64: a character outside the alphabet, "=" anywhere but in
// the last two places, or a last group cut short.
bool clean(const char *text, size_t length, bool linebreaks, std::string &out, size_t &padding) {
    padding = 0;
    for (size_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (linebreaks && (c == '\n' || c == '\r'))
            continue;
        if (c == '=')
            ++padding;
        else if (!is_alphabet(c) || padding > 0)
            return false;
        out += c;
    }
    return out.size() % 4 == 0 && padding <= 2;
}

// Decoded bytes into `block` (large enough), their number in `count`.
bool decode(const std::string &text, size_t padding, char *block, size_t &count) {
    count = 0;
    constexpr size_t kChunk = size_t(1) << 28; // whole groups, never padded but the last
    for (size_t at = 0; at < text.size(); at += kChunk) {
        const size_t n = std::min(kChunk, text.size() - at);
        const int got = EVP_DecodeBlock(reinterpret_cast<unsigned char *>(block + count),
                                        reinterpret_cast<const unsigned char *>(text.data() + at), int(n));
        if (got < 0)
            return false;
        count += size_t(got);
    }
    // The library counts the filling of the last group as bytes.
    count -= padding;
    return true;
}

} // namespace
} // namespace qor

extern "C" {

qerr b64_doencode(const char *bytes, qlong length, char **text, qlong *textlength, qlong linebreaks) {
    if (!text || !textlength || length < 0 || (!bytes && length > 0))
        return QERR_GENERIC;
    return qor::edge(QERR_OUTOFMEM, [&] {
        std::string encoded;
        if (!qor::encode(bytes, size_t(length), linebreaks != 0, encoded))
            return QERR_OUTOFMEM;
        char *block = static_cast<char *>(sysmem_newptrclear(qlong(encoded.size()) + 1));
        if (!block)
            return QERR_OUTOFMEM;
        std::memcpy(block, encoded.data(), encoded.size());
        *text = block;
        *textlength = qlong(encoded.size()) + 1;
        return QERR_NONE;
    });
}

qerr b64_dounencode(const char *text, qlong length, char **bytes, qlong *byteslength, qlong linebreaks) {
    if (bytes)
        *bytes = nullptr;
    if (byteslength)
        *byteslength = 0;
    if (!text || !bytes || !byteslength || length < 0)
        return QERR_GENERIC;
    return qor::edge(QERR_OUTOFMEM, [&] {
        std::string cleaned;
        size_t padding = 0;
        if (!qor::clean(text, size_t(length), linebreaks != 0, cleaned, padding))
            return QERR_GENERIC;
        char *block = static_cast<char *>(sysmem_newptrclear(length > 0 ? length : 1));
        if (!block)
            return QERR_OUTOFMEM;
        size_t count = 0;
        if (!qor::decode(cleaned, padding, block, count)) {
            sysmem_freeptr(block);
            return QERR_GENERIC;
        }
        *bytes = block;
        *byteslength = qlong(count);
        return QERR_NONE;
    });
}

qerr b64_encode_nonl(const char *bytes, qlong length, char **text, qlong *textlength) {
    return b64_doencode(bytes, length, text, textlength, 0);
}

qerr b64_unencode_nonl(const char *text, qlong length, char **bytes, qlong *byteslength) {
    return b64_dounencode(text, length, bytes, byteslength, 0);
}

} // extern "C"
