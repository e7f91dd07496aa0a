/*
** styles/fonts/fontinfo_convert.cpp
** Legacy-encoded text to UTF-8: the table from legacy text encoding
** numbers to the converter's charset names, and the conversions of text,
** of mistakenly decoded text and of a handle's text.
*/
#include "styles/fonts/font_tables.h"

#include "files/charsets/charset_utf8.h"

#include "qor/charset.h"
#include "qor/post.h"
#include "qor/sysmem.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <iterator>

namespace {

struct LegacyEncoding {
    qlong number;
    const char *charset;
};

// Where the converter has no charset of the legacy script itself, the
// nearest superset that it has stands in: the legacy Japanese, Chinese and
// Korean encodings are the platform's extensions of these. Scripts with
// neither (legacy Greek, Turkish, Arabic, Hebrew, ...) have no row.
constexpr LegacyEncoding encodings[] = {
    {0, "MACINTOSH"},          // Mac Roman
    {1, "CP932"},              // Mac Japanese
    {2, "BIG5"},               // Mac traditional Chinese
    {3, "CP949"},              // Mac Korean
    {7, "MAC-CYRILLIC"},       // Mac Cyrillic
    {21, "TIS-620"},           // Mac Thai
    {25, "GBK"},               // Mac simplified Chinese
    {29, "MAC-CENTRALEUROPE"}, // Mac Central European
    {37, "MAC-IS"},            // Mac Icelandic
    {152, "MAC-UK"},           // Mac Ukrainian
    {0x0201, "ISO-8859-1"},    // ISO Latin 1
    {0x0202, "ISO-8859-2"},    // ISO Latin 2
    {0x0203, "ISO-8859-3"},    // ISO Latin 3
    {0x0204, "ISO-8859-4"},    // ISO Latin 4
    {0x0205, "ISO-8859-5"},    // ISO Cyrillic
    {0x0206, "ISO-8859-6"},    // ISO Arabic
    {0x0207, "ISO-8859-7"},    // ISO Greek
    {0x0208, "ISO-8859-8"},    // ISO Hebrew
    {0x0209, "ISO-8859-9"},    // ISO Latin 5
    {0x020A, "ISO-8859-10"},   // ISO Latin 6
    {0x020D, "ISO-8859-13"},   // ISO Latin 7
    {0x020E, "ISO-8859-14"},   // ISO Latin 8
    {0x020F, "ISO-8859-15"},   // ISO Latin 9
    {0x0210, "ISO-8859-16"},   // ISO Latin 10
    {0x0400, "CP437"},         // DOS Latin US
    {0x0406, "CP775"},         // DOS Baltic
    {0x0410, "CP850"},         // DOS Latin 1
    {0x0412, "CP852"},         // DOS Latin 2
    {0x0413, "CP855"},         // DOS Cyrillic
    {0x0414, "CP857"},         // DOS Turkish
    {0x0415, "CP860"},         // DOS Portuguese
    {0x0416, "CP861"},         // DOS Icelandic
    {0x0417, "CP862"},         // DOS Hebrew
    {0x0418, "CP863"},         // DOS Canadian French
    {0x0419, "CP864"},         // DOS Arabic
    {0x041A, "CP865"},         // DOS Nordic
    {0x041B, "CP866"},         // DOS Russian
    {0x041C, "CP869"},         // DOS Greek 2
    {0x041D, "CP874"},         // DOS Thai
    {0x0420, "CP932"},         // DOS Japanese
    {0x0421, "CP936"},         // DOS simplified Chinese
    {0x0422, "CP949"},         // DOS Korean
    {0x0423, "CP950"},         // DOS traditional Chinese
    {0x0500, "CP1252"},        // Windows Latin 1
    {0x0501, "CP1250"},        // Windows Latin 2
    {0x0502, "CP1251"},        // Windows Cyrillic
    {0x0503, "CP1253"},        // Windows Greek
    {0x0504, "CP1254"},        // Windows Latin 5
    {0x0505, "CP1255"},        // Windows Hebrew
    {0x0506, "CP1256"},        // Windows Arabic
    {0x0507, "CP1257"},        // Windows Baltic
    {0x0508, "CP1258"},        // Windows Vietnamese
    {0x0510, "JOHAB"},         // Windows Korean Johab
    {0x0600, "ASCII"},         // US-ASCII
    {0x0632, "GB18030"},       // GB 18030
    {0x0820, "ISO-2022-JP"},   // ISO-2022-JP
    {0x0830, "ISO-2022-CN"},   // ISO-2022-CN
    {0x0840, "ISO-2022-KR"},   // ISO-2022-KR
    {0x0920, "EUC-JP"},        // EUC-JP
    {0x0930, "EUC-CN"},        // EUC-CN
    {0x0931, "EUC-TW"},        // EUC-TW
    {0x0940, "EUC-KR"},        // EUC-KR
    {0x0A01, "SHIFT_JIS"},     // Shift-JIS
    {0x0A02, "KOI8-R"},        // KOI8-R
    {0x0A03, "BIG5"},          // Big5
    {0x0A06, "BIG5-HKSCS"},    // Big5 HKSCS
    {0x0A08, "KOI8-U"},        // KOI8-U
    {0x08000100, "UTF-8"},     // UTF-8
};

const char *charset_of(qlong encoding) {
    for (const LegacyEncoding &e : encodings)
        if (e.number == encoding)
            return e.charset;
    return nullptr;
}

// The converted text so far: a block that grows when the converter asks.
struct Output {
    char *bytes = nullptr;
    size_t size = 0;
    size_t used = 0;
};

bool grow(Output &o) {
    const size_t size = o.size * 2;
    auto *bytes = static_cast<char *>(sysmem_resizeptr(o.bytes, qlong(size)));
    if (!bytes)
        return false;
    o.bytes = bytes, o.size = size;
    return true;
}

// Runs the converter over the input (or, with none, flushes its shift
// state) until all of it is written; 0, the irreversible count's status,
// or the failure's.
qlong run(iconv_t cd, const char *text, size_t length, Output &o, bool &fallbacks) {
    char *in = const_cast<char *>(text); // iconv's prototype; it does not write the input
    size_t left = length;
    for (;;) {
        char *at = o.bytes + o.used;
        size_t room = o.size - 1 - o.used; // one byte kept for the terminator
        const size_t done =
            text ? iconv(cd, &in, &left, &at, &room) : iconv(cd, nullptr, nullptr, &at, &room);
        o.used = size_t(at - o.bytes);
        if (done != size_t(-1)) {
            fallbacks = fallbacks || done > 0;
            return 0;
        }
        if (errno != E2BIG)
            return -qlong(errno);
        if (!grow(o))
            return QERR_OUTOFMEM;
    }
}

// The output starts at four bytes per input byte, enough for any of the
// table's single-byte encodings, and grows when a conversion needs more.
qlong convert(const char *text, size_t length, qlong encoding, Output &o) {
    const char *charset = charset_of(encoding);
    if (!charset)
        return FONTINFO_CONVERT_NOCONVERTER;
    iconv_t cd = iconv_open("UTF-8//TRANSLIT", charset);
    if (cd == iconv_t(-1))
        return FONTINFO_CONVERT_NOCONVERTER;
    o.size = length * 4 + 16;
    o.bytes = static_cast<char *>(sysmem_newptr(qlong(o.size)));
    bool fallbacks = false;
    qlong status = o.bytes ? run(cd, text, length, o, fallbacks) : qlong(QERR_OUTOFMEM);
    if (status == 0)
        status = run(cd, nullptr, 0, o, fallbacks);
    iconv_close(cd);
    // The converter's UTF-8 reader lets through forms UTF-8 forbids (values
    // past U+10FFFF, surrogates) and writes them back unchanged.
    if (status == 0 && !qor::utf8_valid_between_zeros(o.bytes, o.used))
        status = -EILSEQ;
    if (status == 0 && fallbacks)
        status = FONTINFO_CONVERT_FALLBACKS;
    return status;
}

bool succeeded(qlong status) {
    return status == FONTINFO_CONVERT_DONE || status == FONTINFO_CONVERT_FALLBACKS;
}

// Hands out the text cut to its length and terminated, or reports the
// failure; the status either way.
qlong finish(object *x, qlong status, Output &o, char **out, qlong *outlength) {
    if (!succeeded(status)) {
        sysmem_freeptr(o.bytes);
        object_error(x, "error %ld converting text", long(status));
        return status;
    }
    o.bytes[o.used] = 0;
    if (char *cut = static_cast<char *>(sysmem_resizeptr(o.bytes, qlong(o.used + 1))))
        o.bytes = cut;
    *out = o.bytes;
    if (outlength)
        *outlength = qlong(o.used);
    return status;
}

bool bad_arguments(object *x, const char *text, qlong length, char **out) {
    if (out && length >= 0 && (text || length == 0))
        return false;
    object_error(x, "error %ld converting text", long(FONTINFO_CONVERT_BADARG));
    return true;
}

qlong reconvert(object *x, const char *text, qlong length, qlong encoding, char **out,
                qlong *outlength) {
    qlong roman_length = 0;
    char *roman = charset_utf8tomacroman(text ? text : "", length, &roman_length);
    if (!roman) {
        object_error(x, "error %ld converting text", long(FONTINFO_CONVERT_NOCONVERTER));
        return FONTINFO_CONVERT_NOCONVERTER;
    }
    Output o;
    const qlong status = convert(roman, size_t(roman_length), encoding, o);
    sysmem_freeptr(roman);
    return finish(x, status, o, out, outlength);
}

} // namespace

qlong fontinfo_convert(object *x, const char *text, qlong length, qlong encoding, char **out) {
    if (bad_arguments(x, text, length, out))
        return FONTINFO_CONVERT_BADARG;
    Output o;
    const qlong status = convert(text, size_t(length), encoding, o);
    return finish(x, status, o, out, nullptr);
}

qlong fontinfo_reconvert(object *x, const char *text, qlong length, qlong encoding, char **out) {
    if (bad_arguments(x, text, length, out))
        return FONTINFO_CONVERT_BADARG;
    return reconvert(x, text, length, encoding, out, nullptr);
}

void fontinfo_reconverthandle(object *x, handle h, qlong encoding) {
    if (!h || !*h)
        return;
    const qlong was = sysmem_lockhandle(h, 1);
    const size_t size = size_t(sysmem_handlesize(h));
    char *text = nullptr;
    qlong length = 0;
    const qlong status = reconvert(x, *h, qlong(strnlen(*h, size)), encoding, &text, &length);
    sysmem_lockhandle(h, 0);
    if (succeeded(status)) {
        if (sysmem_resizehandle(h, length + 1) == 0)
            std::memcpy(*h, text, size_t(length) + 1);
        else
            object_error(x, "out of memory converting text");
        sysmem_freeptr(text);
    }
    sysmem_lockhandle(h, was);
}
