/*
** files/charsets/charset_converter.cpp
** Converting text between named character sets: the converter class
** "charset_converter" of the "nobox" name space, made by class name with
** the two encoding symbols, and its message "convert". Each converter is
** private to its caller (an iconv descriptor is not safe to share between
** threads). Mac Roman always goes through the one shared table, so a
** converter made by name agrees byte for byte with the document readers.
*/
#include "core/classes/class_record.h"
#include "core/utilities/c_edge.h"
#include "files/files_entries.h"
#include "qor/charset.h"
#include "qor/object.h"
#include "qor/post.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <mutex>
#include <string>

// One direction of conversion. The two names are library names pointing into kEncodings, so they
// are not freed; the descriptor belongs to the converter and is closed by converter_close.
struct _charset_converter {
    object ob;
    const char *from;
    const char *to;
    iconv_t cd; // (iconv_t)-1 when no library step is needed
};

namespace qor {
namespace {

// The same value iconv_open returns on failure. charset_converter_new tells the two meanings apart
// by testing for it only right after an open.
const iconv_t kNoDescriptor = reinterpret_cast<iconv_t>(-1);

struct Encoding {
    const char *symbol_name, *library_name;
};

// Plain "utf-16" means big-endian here, and under that name iconv neither adds nor consumes a byte
// order mark. Symbols are matched by exact text, case included.
constexpr Encoding kEncodings[] = {
    {"utf-8", "UTF-8"},           {"utf-16", "UTF-16BE"},     {"utf-16be", "UTF-16BE"},
    {"utf-16le", "UTF-16LE"},     {"iso-8859-1", "ISO-8859-1"}, {"us-ascii", "US-ASCII"},
    {"macroman", "MACROMAN"},     {"ms-ansi", "MS-ANSI"},     {"shift_jis", "SHIFT_JIS"},
};

qorclass *g_converter_class = nullptr;
std::once_flag g_converter_once;

// The class's own free method: what object_free runs before the memory
// goes.
void converter_close(t_charset_converter *c) {
    // Converters without a descriptor reach this too: those that need no library step and those
    // whose iconv_open failed.
    if (c->cd != kNoDescriptor)
        ::iconv_close(c->cd);
    // Marks the descriptor as closed, so a second run would not close it again.
    c->cd = kNoDescriptor;
}

void make_converter_class() {
    qorclass *c = class_new("charset_converter", as_method(charset_converter_new),
                            as_method(converter_close), sizeof(t_charset_converter), nullptr,
                            ATOM_SYM, ATOM_SYM, 0);
    if (!c)
        return;
    class_addmethod(c, as_method(charset_converter_convert), "convert", ATOM_CANT, 0);
    class_register(gensym("nobox"), c);
    g_converter_class = c;
}

// Built on first use, so making a converter does not depend on charset_init having run. The result
// is null if the class could not be made.
qorclass *converter_class() {
    std::call_once(g_converter_once, make_converter_class);
    return g_converter_class;
}

// Takes a library name from the table, not the symbol's spelling "macroman".
bool is_macroman(const char *name) { return std::strcmp(name, "MACROMAN") == 0; }

// The library's name of an encoding; Mac Roman pairs are opened through
// UTF-8, the table doing the Mac Roman side.
const char *library_side(const char *name) { return is_macroman(name) ? "UTF-8" : name; }

// One library step over the bytes; false with the library's result posted.
bool library_convert(iconv_t cd, const std::string &in, std::string &out) {
    // With the same encoding on both sides the bytes are copied unchecked, so malformed UTF-8
    // passes from utf-8 to utf-8 as it is.
    if (cd == kNoDescriptor) {
        out = in;
        return true;
    }
    // Four output bytes per input byte is room enough: a half-width katakana is one byte in
    // Shift_JIS and three in UTF-8. The extra 4 keeps the buffer from being empty.
    std::string buffer(in.size() * 4 + 4, '\0');
    char *src = const_cast<char *>(in.data());
    size_t src_left = in.size();
    char *dst = buffer.data();
    size_t dst_left = buffer.size();
    ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // The reset above clears any shift state left by an earlier call, since one descriptor serves
    // many conversions.
    const size_t result = ::iconv(cd, &src, &src_left, &dst, &dst_left);
    // iconv returns -1 on error and otherwise the number of characters it could not convert
    // reversibly. Both count as failure, so text is refused rather than approximated.
    if (result != 0 || src_left != 0) {
        error("charset: error %d converting character encodings", int(result));
        return false;
    }
    // Only the written part is kept: 8 ASCII bytes to UTF-16 get a buffer of 36, leave 20 unused
    // and yield 16.
    out.assign(buffer.data(), buffer.size() - dst_left);
    return true;
}

bool table_convert(char *(*table)(const char *, qlong, qlong *), const std::string &in, std::string &out) {
    qlong length = 0;
    char *converted = table(in.data(), qlong(in.size()), &length);
    if (!converted) {
        error("charset: error %d converting character encodings", -1);
        return false;
    }
    // Copied by length, not up to a zero, before the table's block is released.
    out.assign(converted, size_t(length));
    sysmem_freeptr(converted);
    return true;
}

} // namespace
} // namespace qor

using namespace qor;

extern "C" {

void charset_init() {
    for (const Encoding &e : kEncodings)
        gensym(e.symbol_name);
    gensym("convert");
    converter_class();
}

const char *charset_encoding_sym2enc(symbol *s) {
    if (!s || !s->name)
        return nullptr;
    for (const Encoding &e : kEncodings)
        if (std::strcmp(s->name, e.symbol_name) == 0)
            return e.library_name;
    return nullptr;
}

// Returns null, with an error posted, for an unknown encoding or a pair iconv cannot open. The
// caller frees the converter with charset_converter_free.
t_charset_converter *charset_converter_new(symbol *from, symbol *to) {
    const char *src = charset_encoding_sym2enc(from), *dst = charset_encoding_sym2enc(to);
    if (!src || !dst) {
        error("charset: could not create new converter (bad or no character set supplied)");
        return nullptr;
    }
    auto *c = static_cast<t_charset_converter *>(object_alloc(converter_class()));
    if (!c)
        return nullptr;
    c->from = src;
    c->to = dst;
    // Set before any path can free the object, because converter_close reads it.
    c->cd = kNoDescriptor;
    // Mac Roman counts as UTF-8 here: macroman to utf-8 compares equal and opens nothing, while
    // macroman to utf-16le opens UTF-8 to UTF-16LE.
    if (std::strcmp(library_side(src), library_side(dst)) != 0) {
        // iconv_open takes the target first, then the source.
        c->cd = ::iconv_open(library_side(dst), library_side(src));
        if (c->cd == kNoDescriptor) {
            error("charset: could not create new converter (error initializing converter)");
            object_free(c);
            return nullptr;
        }
    }
    return c;
}

void charset_converter_free(t_charset_converter *c) {
    if (c)
        object_free(c);
}

qerr charset_converter_convert(t_charset_converter *c, const char *in, qlong count, char **out,
                               qlong *outcount) {
    // An empty input is an error, not an empty result, and the outputs are left untouched on this
    // return.
    if (!c || !in || count <= 0 || !out || !outcount)
        return QERR_GENERIC;
    *out = nullptr;
    *outcount = 0;
    return edge(QERR_GENERIC, [&]() -> qerr {
        // Up to three steps, with text holding the current bytes and step the next. For macroman
        // to shift_jis the table gives UTF-8 and the library turns that into Shift_JIS; for
        // shift_jis to macroman the library runs first and the table last.
        std::string text(in, size_t(count)), step;
        if (is_macroman(c->from)) {
            if (!table_convert(charset_macromantoutf8, text, step))
                return QERR_GENERIC;
            text.swap(step);
        }
        if (!library_convert(c->cd, text, step))
            return QERR_GENERIC;
        text.swap(step);
        if (is_macroman(c->to)) {
            if (!table_convert(charset_utf8tomacroman, text, step))
                return QERR_GENERIC;
            text.swap(step);
        }
        // An empty result still gets a block of one byte, so success hands over a block to free.
        // It has no terminating zero.
        char *block = static_cast<char *>(sysmem_newptr(qlong(text.size() ? text.size() : 1)));
        if (!block) {
            error("charset: memory error allocating output character buffer");
            return QERR_OUTOFMEM;
        }
        std::memcpy(block, text.data(), text.size());
        *out = block;
        *outcount = qlong(text.size());
        return QERR_NONE;
    });
}

// A single conversion with its own converter. Unlike charset_converter_convert it ends the text
// with a zero, and outcount may be null.
qerr charset_convert(symbol *from, const char *in, qlong count, symbol *to, char **out,
                     qlong *outcount) {
    if (out)
        *out = nullptr;
    if (outcount)
        *outcount = 0;
    if (!from || !in || !to || !out)
        return QERR_GENERIC;
    t_charset_converter *c = charset_converter_new(from, to);
    if (!c)
        return QERR_GENERIC;
    qlong length = 0;
    qerr err = charset_converter_convert(c, in, count, out, &length);
    charset_converter_free(c);
    if (err != QERR_NONE)
        return err;
    // The zero is added only if the last byte is not one already, and it is counted: "cat" comes
    // back with a length of 4, and so does "cat" given with its zero.
    if (length == 0 || (*out)[length - 1] != 0) {
        char *terminated = static_cast<char *>(sysmem_newptr(length + 1));
        if (!terminated) {
            // The finished text is dropped as well, so a failed call leaves the caller nothing to
            // free.
            sysmem_freeptr(*out);
            *out = nullptr;
            return QERR_OUTOFMEM;
        }
        std::memcpy(terminated, *out, size_t(length));
        terminated[length++] = 0;
        sysmem_freeptr(*out);
        *out = terminated;
    }
    if (outcount)
        *outcount = length;
    return QERR_NONE;
}

} // extern "C"
