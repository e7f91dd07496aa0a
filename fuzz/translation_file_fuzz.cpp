// Arbitrary bytes as a translation file, in both forms: every entry found
// is text taken from the bytes (never longer than they are, no read beyond
// them); a CSV line gives no more fields than it has commas plus one. A
// format from the file is used only when it asks for the English one's
// arguments, so formatting with it never reads past what was passed.
#include "files/translation/translation.h"
#include "files/translation/translation_parse.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const auto check = [size](const std::string &source, const std::string &translated) {
        // The quoted-pair form may add one space before each "%".
        if (source.size() > 2 * size + 1 || translated.size() > 2 * size + 1)
            std::abort();
    };
    qor::translation_parsecsv(text, check);
    qor::translation_parsepairs(text, check);

    const size_t line_end = text.find('\n');
    const std::string_view line = text.substr(0, line_end);
    size_t commas = 0;
    for (char c : line)
        commas += c == ',';
    if (qor::translation_parsecsvline(line).size() > commas + 1)
        std::abort();

    // The first line as a translated format for an English one taking a
    // number and a text.
    const std::string format(line.substr(0, 200));
    if (qor::translation_formatsmatch("%ld items in %s", format.c_str())) {
        char out[4096];
        std::snprintf(out, sizeof out, format.c_str(), 3L, "folder");
    }
    return 0;
}
