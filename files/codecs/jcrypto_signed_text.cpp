/*
** files/codecs/jcrypto_signed_text.cpp
** Signed dictionary text: compressed text whose payload is the signature
** length (8 bytes, little-endian), the signature (the signing key applied
** to the MD5 hex digest of the JSON text) and the JSON text itself.
** Checking applies the other key of the pair and accepts only when the
** result is exactly the 32 digest characters, compared in full and in
** constant time; a text that fails stores nothing.
*/
#include "core/utilities/c_edge.h"
#include "files/codecs/codecs_internal.h"
#include "files/json/json_file.h"
#include "qor/atom.h"
#include "qor/compression.h"
#include "qor/crypto.h"
#include "qor/json.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <openssl/crypto.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace qor {
namespace {

constexpr size_t kDigest = 32;
constexpr size_t kLengthField = 8;

// Frees the object (a writer, a reader, an unwanted value) on every path.
struct OwnedObject {
    void *x;
    ~OwnedObject() {
        if (x)
            object_free(x);
    }
};

struct OwnedHandle {
    handle h;
    ~OwnedHandle() {
        if (h)
            sysmem_freehandle(h);
    }
};

// The dictionary's JSON text as the writer lays it out, or false when no
// writer can be made or it fails.
bool json_text(struct _dictionary *d, std::string &text) {
    handle out = json_dictionarytext(d);
    if (!out)
        return false;
    const qlong size = sysmem_handlesize(out);
    text.assign(*out, strnlen(*out, size_t(size)));
    sysmem_freehandle(out);
    return true;
}

qerr sign(const char *key, struct _dictionary *d, handle h) {
    std::string text;
    if (!json_text(d, text))
        return QERR_GENERIC;
    const std::string digest = md5_hex(text.data(), text.size());
    std::string signature;
    if (!rsakey_applytobytes(key, digest.data(), digest.size(), signature))
        return QERR_GENERIC;
    std::string payload(kLengthField, '\0');
    uint64_t n = signature.size();
    for (size_t i = 0; i < kLengthField; ++i, n >>= 8)
        payload[i] = char(n & 0xFF);
    payload += signature;
    payload += text;
    if (payload.size() > kCompressionMaxInput)
        return QERR_GENERIC;
    return compression_compressjson(payload.data(), qlong(payload.size()), h);
}

// The signature length at the payload's start.
uint64_t signature_length(const char *payload) {
    uint64_t n = 0;
    for (size_t i = kLengthField; i-- > 0;)
        n = (n << 8) | uint8_t(payload[i]);
    return n;
}

// True when the payload's signature, with the key applied, is exactly the
// digest of the JSON text that follows it. A signature longer than the
// digest and the key's modulus together cannot be genuine, and is refused
// before the key's work grows with it.
bool signature_matches(const char *key, const char *payload, size_t size) {
    if (size < kLengthField)
        return false;
    const uint64_t n = signature_length(payload);
    if (n == 0 || n > size - kLengthField || n > kDigest + rsakey_modulussize(key) + 1)
        return false;
    std::string applied;
    if (!rsakey_applytobytes(key, payload + kLengthField, size_t(n), applied))
        return false;
    const char *json = payload + kLengthField + n;
    const std::string digest = md5_hex(json, size - kLengthField - size_t(n));
    return applied.size() == kDigest && CRYPTO_memcmp(applied.data(), digest.data(), kDigest) == 0;
}

qerr check(const char *key, const char *text, qlong length, struct _dictionary **d) {
    OwnedHandle payload{sysmem_newhandle(0)};
    if (!payload.h)
        return QERR_GENERIC;
    const qerr err = compression_decompressjson(text, length, payload.h);
    if (err)
        return err;
    // The decompressed bytes end in the zero the decompressor adds.
    const size_t size = size_t(sysmem_handlesize(payload.h)) - 1;
    if (!signature_matches(key, *payload.h, size))
        return QERR_GENERIC;
    OwnedObject reader{jsonreader_new()};
    if (!reader.x)
        return QERR_GENERIC;
    const char *json = *payload.h + kLengthField + signature_length(*payload.h);
    atom value{};
    const qerr parsed = jsonreader_parse(static_cast<object *>(reader.x), json, &value);
    if (parsed)
        return parsed;
    if (value.a_type == ATOM_OBJ) {
        object *o = value.a_w.w_obj;
        if (o && object_classname(o) == gensym("dictionary")) {
            *d = reinterpret_cast<struct _dictionary *>(o);
            return QERR_NONE;
        }
        OwnedObject discarded{o};
    }
    return QERR_NONE;
}

} // namespace
} // namespace qor

extern "C" {

qerr jcrypto_dictionarytosignedtext(const char *key, struct _dictionary *d, handle h) {
    if (!key || !d || !h)
        return QERR_GENERIC;
    return qor::edge(QERR_GENERIC, [&] { return qor::sign(key, d, h); });
}

qerr jcrypto_signedtexttodictionary(const char *key, const char *text, qlong length,
                                    struct _dictionary **d) {
    if (!key || !text || !d)
        return QERR_GENERIC;
    return qor::edge(QERR_GENERIC, [&] { return qor::check(key, text, length, d); });
}

} // extern "C"
