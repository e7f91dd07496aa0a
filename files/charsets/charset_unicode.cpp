/*
** files/charsets/charset_unicode.cpp
** UTF-8 in composed form (NFC), and UTF-16 both ways, over ICU. Names
** that reach the file system and text from the platform are brought to
** the one composed form, so that equal names compare equal.
*/
#include "core/utilities/c_edge.h"
#include "qor/charset.h"
#include "qor/post.h"
#include "qor/sysmem.h"

#include <cstring>
#include <string>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

namespace qor {
namespace {

// A new block of exactly the text plus its terminator, or null.
char *block_of(const std::string &text, qlong size) {
    // `size` may exceed the text, but must be at least text.size() + 1, since the copy doesn't
    // check it.
    char *out = static_cast<char *>(sysmem_newptr(size));
    if (out)
        std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

bool composed(const icu::UnicodeString &source, std::string &out) {
    UErrorCode status = U_ZERO_ERROR;
    // ICU owns this shared instance, so it is not deleted here.
    const icu::Normalizer2 *nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status))
        return false;
    const icu::UnicodeString normal = nfc->normalize(source, status);
    if (U_FAILURE(status))
        return false;
    // toUTF8String appends, so earlier content has to go first. On failure `out` is left
    // untouched.
    out.clear();
    normal.toUTF8String(out);
    return true;
}

// The length reported counts UTF-16 units without the terminator; a character above U+FFFF counts
// as two.
uint16_t *units_of(const icu::UnicodeString &s, qlong *length) {
    const int32_t n = s.length();
    auto *out = static_cast<uint16_t *>(sysmem_newptr(qlong(n + 1) * 2));
    if (!out)
        return nullptr;
    for (int32_t i = 0; i < n; ++i)
        out[i] = s.charAt(i);
    out[n] = 0;
    if (length)
        *length = n;
    return out;
}

} // namespace
} // namespace qor

using namespace qor;

extern "C" {

// Returns 1 when *out holds a new block, even if the text was already composed. On 0 neither *out
// nor *outsize is written, and the caller goes on with its own text.
qlong qorstring_conform(const char *text, qlong length, char **out, qlong *outsize) {
    if (!text || !out)
        return 0;
    const size_t n = std::strlen(text);
    // `length` limits only the ASCII test; the validity check and the conversion run to the
    // terminator.
    const size_t checked = length < 0 ? n : std::min(n, size_t(length));
    bool ascii = true;
    for (size_t i = 0; i < checked && ascii; ++i)
        ascii = static_cast<unsigned char>(text[i]) < 0x80;
    if (ascii || !charset_isvalidutf8(text, -1, nullptr))
        return 0;
    return edge(qlong(0), [&]() -> qlong {
        std::string result;
        const icu::UnicodeString source = icu::UnicodeString::fromUTF8(icu::StringPiece(text, int32_t(n)));
        if (!composed(source, result))
            return 0;
        // Room for the longest UTF-8 form of the units, as the size says.
        const qlong size = qlong(source.length()) * 3 + 1;
        // The units are counted before composition, which can lengthen a text: U+0958 becomes two
        // characters of three bytes each, so 7 bytes are needed where the estimate says 4.
        char *block = block_of(result, std::max(size, qlong(result.size() + 1)));
        if (!block)
            return 0;
        *out = block;
        if (outsize)
            *outsize = std::max(size, qlong(result.size() + 1));
        return 1;
    });
}

// Unlike UnicodeToUTF8, this does not compose the text. A null text is reported and yields an
// empty string, not null.
uint16_t *UTF8ToUnicode(const char *text, qlong *length) {
    if (length)
        *length = 0;
    static const char *const complaint = "Attempting to convert non UTF-8 characters";
    if (!text) {
        error("%s", complaint);
        return units_of(icu::UnicodeString(), length);
    }
    return edge(static_cast<uint16_t *>(nullptr), [&]() -> uint16_t * {
        std::string source = text;
        const bool valid = charset_isvalidutf8(text, -1, nullptr) != 0;
        if (!valid) {
            error("%s", complaint);
            // In a text that fails the check, each high byte becomes its own asterisk, even within
            // well-formed characters: 63 61 66 E9 turns into "caf*". What remains is ASCII, which
            // converts without further checks.
            for (char &c : source)
                if (static_cast<unsigned char>(c) >= 0x80)
                    c = '*';
        }
        uint16_t *out = units_of(icu::UnicodeString::fromUTF8(source), length);
        if (!valid)
            error("%s", complaint);
        return out;
    });
}

char *UnicodeToUTF8(const uint16_t *units, qlong count, qlong *length) {
    if (length)
        *length = 0;
    if (!units)
        return nullptr;
    // A count of 0 also means "up to the terminating zero", not an empty text.
    if (count <= 0)
        for (count = 0; units[count]; ++count) {
        }
    return edge(static_cast<char *>(nullptr), [&]() -> char * {
        bool ascii = true;
        for (qlong i = 0; i < count && ascii; ++i)
            ascii = units[i] < 0x80;
        // ASCII is already in composed form and maps unit to byte, so ICU is not needed.
        if (ascii) {
            std::string text;
            for (qlong i = 0; i < count; ++i)
                text += char(units[i]);
            if (length)
                *length = count;
            return block_of(text, count + 1);
        }
        const icu::UnicodeString source(reinterpret_cast<const char16_t *>(units), int32_t(count));
        std::string text;
        // If normalizing fails, the text is still converted, just not composed.
        if (!composed(source, text)) {
            text.clear();
            source.toUTF8String(text);
        }
        // The length reported from here is the block's size: a single U+00E9 gives 4, though its
        // text takes two bytes. The ASCII branch reports the characters without the terminator.
        const qlong size = std::max(count * 3 + 1, qlong(text.size() + 1));
        if (length)
            *length = size;
        return block_of(text, size);
    });
}

uint16_t *charset_utf8tounicode(const char *text, qlong *length) { return UTF8ToUnicode(text, length); }

char *charset_unicodetoutf8(const uint16_t *units, qlong count, qlong *length) {
    return UnicodeToUTF8(units, count, length);
}

} // extern "C"
