/*
** core/attributes/attr_text.cpp
** An attribute's value as text, cut to a number of values or of UTF-8
** characters with " ..." marking the cut, and the message template of
** dollar atoms that stands for its values.
*/
#include "core/attributes/attr_internal.h"
#include "qor/atom.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/sysmem.h"
#include "qor/utils.h"

#include <algorithm>
#include <cstring>

namespace qor {
namespace {

// Both functions ask the attribute for its value through its messages and turn the answer into
// something to show or send. attr_gettext renders the atoms, shortens the text by values and then
// by characters, and delivers it either into the caller's buffer or in a new block. attr_getformat
// needs only the number of values and writes numbered dollar atoms for them. The cut mark and its
// length below must change together, because block sizes are computed from the length.
constexpr const char *kCutMark = " ...";
constexpr qlong kCutMarkLength = 4;
constexpr qlong kFormatMax = 9;

// Bytes the character led by this byte takes; a truncated sequence ends
// at the terminator.
qlong utf8_length(const unsigned char *p) {
    // Bytes that match none of the ranges, such as a stray continuation byte, count as one
    // character. The result is at least 1, so loops stepping by it always advance.
    qlong n = 1;
    if (*p >= 0xC2 && *p <= 0xDF)
        n = 2;
    else if (*p >= 0xE0 && *p <= 0xEF)
        n = 3;
    else if (*p >= 0xF0 && *p <= 0xF3)
        n = 4;
    for (qlong i = 1; i < n; i++)
        if (!p[i])
            return i;
    return n;
}

// Counts characters, not bytes: the bytes C3 A9 21 are two characters.
qlong utf8_count(const char *text) {
    qlong count = 0;
    for (auto p = reinterpret_cast<const unsigned char *>(text); *p; p += utf8_length(p))
        count++;
    return count;
}

// The byte offset of character `index`, or the text's end.
qlong utf8_offset(const char *text, qlong index) {
    // An index past the end stops at the terminator, so the offset does not exceed the text's byte
    // length.
    auto p = reinterpret_cast<const unsigned char *>(text);
    for (qlong i = 0; i < index && *p; i++)
        p += utf8_length(p);
    return p - reinterpret_cast<const unsigned char *>(text);
}

// Values of other types are not rendered; attr_gettext gives empty text for them.
bool is_text_type(symbol *type) {
    const AttrSymbols &s = attr_syms();
    for (symbol *t : {s.t_long, s.t_int32, s.t_atom_long, s.t_char, s.t_symbol, s.t_float32,
                      s.t_float64, s.t_atom})
        if (type == t)
            return true;
    return false;
}

} // namespace
} // namespace qor

using namespace qor;

extern "C" {

qerr attr_gettext(object *attr, void *target, qlong *size, char **text, qlong maxvalues,
                  qlong maxchars, qlong flags) {
    if (!attr || !target || !size || !text)
        return QERR_GENERIC;
    const AttrSymbols &s = attr_syms();
    qlong argc = 0;
    atom *argv = nullptr;
    object_method(attr, s.get, target, &argc, &argv);
    auto type = static_cast<symbol *>(object_method(attr, s.gettype));

    bool cut = false;
    char *made = nullptr;
    if (argc > 0 && argv && is_text_type(type)) {
        qlong n = argc;
        // The value limit applies to number types only; symbol and atom values are shortened by
        // characters alone. Ten floats with maxvalues 4 give four numbers and the mark.
        if (type != s.t_symbol && type != s.t_atom && maxvalues > 0 && maxvalues < argc) {
            n = maxvalues;
            cut = true;
        }
        qlong madesize = 0;
        atom_gettext(n, argv, &madesize, &made, flags);
    }
    const char *source = made ? made : "";
    qlong length = qlong(std::strlen(source));
    // The limit is in characters but the length in bytes: "héllo" with maxchars 2 keeps 3 bytes,
    // one for h and two for é.
    if (maxchars > 0 && utf8_count(source) > maxchars) {
        length = utf8_offset(source, maxchars);
        cut = true;
    }

    // A nonnull *text with a positive *size means the caller's buffer: the text is limited to
    // *size - 1 bytes, the mark is appended within the same size, and *size itself is not changed.
    // Otherwise a block is allocated and handed to the caller to free.
    if (*text && *size > 0) {
        const qlong room = *size - 1;
        const qlong n = std::min(length, room);
        std::memcpy(*text, source, size_t(n));
        (*text)[n] = '\0';
        if (cut)
            strncat_zero(*text, kCutMark, *size);
    } else {
        // Text, terminator and mark: 3 bytes of cut text need 3 + 1 + 4 = 8.
        const qlong bytes = length + 1 + (cut ? kCutMarkLength : 0);
        auto out = static_cast<char *>(sysmem_newptr(bytes));
        if (!out) {
            sysmem_freeptr(made);
            sysmem_freeptr(argv);
            return QERR_OUTOFMEM;
        }
        std::memcpy(out, source, size_t(length));
        out[length] = '\0';
        // Copying one byte more than the mark's length brings its terminator along and overwrites
        // the one just written.
        if (cut)
            std::memcpy(out + length, kCutMark, kCutMarkLength + 1);
        *text = out;
        *size = bytes;
    }
    sysmem_freeptr(made);
    sysmem_freeptr(argv);
    return QERR_NONE;
}

qlong attr_getformat(object *attr, void *target, qlong *argc, atom **argv) {
    if (!attr || !argc || !argv)
        return 0;
    const AttrSymbols &s = attr_syms();
    auto n = reinterpret_cast<qlong>(object_method(attr, s.getsize));
    // For larger attributes the live value is read, because the declared size can exceed the
    // current count: a size of 256 with 2 values held gives a template for 2. If no values come
    // back, the declared size stands.
    if (n > 4) {
        qlong count = 0;
        atom *values = nullptr;
        object_method(attr, s.get, target, &count, &values);
        sysmem_freeptr(values);
        if (count)
            n = count;
    }
    // Keeps the template between one and nine dollars: a size of 0 gives 1, a size of 12 gives 9.
    n = std::clamp<qlong>(n, 1, kFormatMax);
    qlong capacity = 0;
    atom *out = result_atoms(argc, argv, n, &capacity);
    if (!out) {
        *argc = 0;
        return n;
    }
    // The caller's array may be smaller than the template. *argc then tells how many atoms were
    // written, while the return value still tells how many were wanted.
    const qlong written = std::min(n, capacity);
    for (qlong i = 0; i < written; i++) {
        out[i].a_type = ATOM_DOLLAR;
        // Dollar numbers start at 1, so the first atom stands for $1.
        out[i].a_w.w_long = i + 1;
    }
    *argv = out;
    *argc = written;
    return n;
}

} // extern "C"
