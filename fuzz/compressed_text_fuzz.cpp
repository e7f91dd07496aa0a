// Arbitrary bytes as compressed patcher text (framed and headless) and as
// signed dictionary text: every answer is 0 with a zero-terminated result
// or -1 with the handle untouched, never a read outside the bytes. The
// bytes themselves, compressed both ways, must come back unchanged.
#include "qor/compression.h"
#include "qor/crypto.h"
#include "qor/dictionary.h"
#include "qor/object.h"
#include "qor/sysmem.h"
#include "support/boot.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char kUntouched[] = "untouched";

// Decodes with `decode` into a handle holding kUntouched; the decoded
// bytes (without the zero) on 0.
bool decoded(qerr (*decode)(const char *, qlong, handle), const std::string &text, std::string &out) {
    handle h = sysmem_newhandle(sizeof kUntouched);
    std::memcpy(*h, kUntouched, sizeof kUntouched);
    const qerr err = decode(text.data(), qlong(text.size()), h);
    const qlong size = sysmem_handlesize(h);
    if (err == 0) {
        if (size < 1 || (*h)[size - 1] != '\0')
            std::abort();
        out.assign(*h, size_t(size - 1));
    } else if (err != -1 || size != qlong(sizeof kUntouched) || std::memcmp(*h, kUntouched, sizeof kUntouched)) {
        std::abort();
    }
    sysmem_freehandle(h);
    return err == 0;
}

void round_trip(qerr (*encode)(const char *, qlong, handle), qerr (*decode)(const char *, qlong, handle),
                const std::string &bytes) {
    handle h = sysmem_newhandle(0);
    if (encode(bytes.data(), qlong(bytes.size()), h) != 0)
        std::abort();
    const std::string text(*h);
    sysmem_freehandle(h);
    std::string back;
    if (!decoded(decode, text, back) || back != bytes)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qor::test::boot();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    std::string out;

    const qlong found = compression_istextcompressedjson(text.data(), qlong(text.size()));
    if (found != 0 && found != 1)
        std::abort();
    if (decoded(compression_decompressjson, text, out) && !found)
        std::abort(); // decoded without a begin marker
    decoded(compression_decompressjson_headless, text, out);

    dictionary *d = nullptr;
    if (jcrypto_signedtexttodictionary("11,ca1", text.data(), qlong(text.size()), &d) == 0 && d)
        object_free(d);

    round_trip(compression_compressjson, compression_decompressjson, text);
    round_trip(compression_compressjson_headless, compression_decompressjson_headless, text);
    return 0;
}
