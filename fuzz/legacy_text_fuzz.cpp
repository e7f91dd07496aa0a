// Arbitrary bytes as legacy-encoded text, in every encoding of the table
// and numbers outside it: a success hands out a terminated block of valid
// UTF-8 between the zeros the input carried; a failure hands out nothing
// and leaves a handle's text as it was. The same bytes read as text that
// was decoded as Mac Roman by mistake go through the reconversions.
#include "core/posting/post_sink.h"
#include "files/charsets/charset_utf8.h"
#include "qor/charset.h"
#include "qor/fonttables.h"
#include "qor/sysmem.h"
#include "support/boot.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

namespace {

const qlong kEncodings[] = {0,      1,      2,          3,      7,      21,     25,     29,
                            37,     152,    0x0201,     0x0205, 0x0208, 0x020F, 0x0400, 0x041B,
                            0x0420, 0x0423, 0x0500,     0x0506, 0x0508, 0x0510, 0x0600, 0x0632,
                            0x0820, 0x0830, 0x0840,     0x0920, 0x0931, 0x0940, 0x0A01, 0x0A02,
                            0x0A03, 0x0A06, 0x08000100, 6,      -1};

void check(qlong status, char *out, char *const untouched) {
    const bool ok = status == FONTINFO_CONVERT_DONE || status == FONTINFO_CONVERT_FALLBACKS;
    if (!ok) {
        if (out != untouched)
            std::abort();
        return;
    }
    const qlong size = sysmem_ptrsize(out);
    if (size < 1 || out[size - 1] != 0 || !qor::utf8_valid_between_zeros(out, size_t(size - 1)))
        std::abort();
    sysmem_freeptr(out);
}

void handle_case(const std::string &text, qlong encoding) {
    handle h = sysmem_newhandle(qlong(text.size()));
    if (!text.empty())
        std::memcpy(*h, text.data(), text.size());
    fontinfo_reconverthandle(nullptr, h, encoding);
    const qlong size = sysmem_handlesize(h);
    const bool same = size == qlong(text.size()) && std::memcmp(*h, text.data(), text.size()) == 0;
    if (!same && (size < 1 || (*h)[size - 1] != 0 || !charset_isvalidutf8(*h, size - 1, nullptr)))
        std::abort();
    sysmem_freehandle(h);
}

// Failures are posted; the console would cost more than the conversions.
void silent(void *, int, object *, const char *) {}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qor::test::boot();
    qor::post_setsink(silent, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    qlong encoding = kEncodings[data[0] % std::size(kEncodings)];
    ++data, --size;
    if (encoding == -1 && size >= 4) { // any number at all
        encoding = qlong(int32_t(uint32_t(data[0]) | uint32_t(data[1]) << 8 |
                                 uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24));
        data += 4, size -= 4;
    }
    const std::string text(reinterpret_cast<const char *>(data), size);
    char marker = 0;
    char *const untouched = &marker;

    char *out = untouched;
    qlong status = fontinfo_convert(nullptr, text.data(), qlong(text.size()), encoding, &out);
    check(status, out, untouched);
    out = untouched;
    status = fontinfo_reconvert(nullptr, text.data(), qlong(text.size()), encoding, &out);
    check(status, out, untouched);
    handle_case(text, encoding);
    return 0;
}
