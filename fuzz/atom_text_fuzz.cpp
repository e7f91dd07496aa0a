// Feeds arbitrary bytes to the text writers of single atoms and to the
// string checks they lean on: escaping, quoting, the float format, UTF-8
// validation and semantic-version parsing must stay inside their buffers.
#include "core/text/atom_text.h"
#include "core/utilities/string_buffers.h"
#include "qor/charset.h"
#include "qor/semver.h"
#include "qor/utils.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    qlong flags = data[0] & 3;
    std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    const char *t = text.c_str(); // cut at the first zero byte, as C text is

    std::vector<char> out(ATOMTEXT_WRITE_MAX + 2);
    qor::slash_text(t, flags, out.data(), out.size());
    qor::symbol_written(t, flags, out.data(), out.size());
    char small[7];
    qor::symbol_written(t, flags, small, sizeof small);
    qor::quote_escaped(t, small, sizeof small);

    std::vector<char> inplace(std::strlen(t) + 3);
    std::memcpy(inplace.data(), t, std::strlen(t) + 1);
    requote(inplace.data());

    std::vector<char> decimals(std::strlen(t) + 3);
    std::memcpy(decimals.data(), t, std::strlen(t) + 1);
    eatzeros(decimals.data(), static_cast<qlong>(flags) + 2);

    char quoted[qor::kQuoteBufferSize];
    qor::quote_text(t, quoted, sizeof quoted);
    std::vector<char> copy(std::strlen(t) + 7);
    quotestring_copy(t, copy.data(), flags & 1);

    qlong ascii;
    charset_isvalidutf8(text.data(), static_cast<qlong>(text.size()), &ascii);
    semver v;
    semver_parse(t, &v);
    versioncmp(t, "1.0.0");
    return 0;
}
