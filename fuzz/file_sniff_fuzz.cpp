// Leading bytes of any file through the sniffers: the answer is 0 or 1, a
// type found is one of the types asked for, the same bytes always give the
// same type, and UTF-8 text without control characters is always text.
// The first byte picks the type list; the rest are the file's bytes.
#include "files/files_entries.h"
#include "qor/charset.h"
#include "qor/fileformat.h"
#include "support/boot.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr uint32_t kTypes[] = {
    FOURCC('T', 'E', 'X', 'T'), FOURCC('q', 'o', 'r', 'b'), FOURCC('w', 'q', '@', 'c'),
    FOURCC('A', 'I', 'F', 'F'), FOURCC('N', 'x', 'T', 'S'), FOURCC('W', 'A', 'V', 'E'),
    FOURCC('M', 'i', 'd', 'i'), FOURCC('G', 'I', 'F', 'f'), FOURCC('J', 'P', 'E', 'G'),
    FOURCC('M', 'o', 'o', 'V')};

// Text by the locale's classes: no C0 control but white space, no DEL,
// and no C1 control spelled in UTF-8.
bool plain_utf8_text(const std::string &bytes) {
    if (!charset_isvalidutf8(bytes.data(), qlong(bytes.size()), nullptr))
        return false;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if ((c < 0x20 && !(c >= '\t' && c <= '\r')) || c == 0x7f)
            return false;
        if (c == 0xc2 && i + 1 < bytes.size() &&
            static_cast<unsigned char>(bytes[i + 1]) < 0xa0)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qor::test::boot();
    fileformat_init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1)
        return 0;
    // Low bits: how many types, from which one on (wrapping round).
    const int16_t count = int16_t(data[0] % 11);
    const size_t first = (data[0] >> 4) % std::size(kTypes);
    uint32_t types[std::size(kTypes)];
    for (int16_t i = 0; i < count; ++i)
        types[i] = kTypes[(first + size_t(i)) % std::size(kTypes)];
    const std::string bytes(reinterpret_cast<const char *>(data + 1), size - 1);

    uint32_t type = 0, again = 0;
    const qlong found = fileformat_sniffdata(bytes.data(), qlong(bytes.size()), &type, types, count);
    if (found != 0 && found != 1)
        std::abort();
    if (found && !typelist_included(type, types, count))
        std::abort();
    if (fileformat_sniffdata(bytes.data(), qlong(bytes.size()), &again, types, count) != found ||
        (found && again != type))
        std::abort();

    const uint32_t text[] = {FOURCC('T', 'E', 'X', 'T')};
    uint32_t judged = 0;
    if (plain_utf8_text(bytes) &&
        (!fileformat_sniffdata(bytes.data(), qlong(bytes.size()), &judged, text, 1) ||
         judged != text[0]))
        std::abort();
    return 0;
}
