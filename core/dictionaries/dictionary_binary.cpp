/*
** core/dictionaries/dictionary_binary.cpp
** Raw bytes in a dictionary: packed six bits to a printable character
** (least significant bits first) and stored with their size and a name as
** an atom array, so that they survive the dictionary's text forms; and
** unpacked again. Packing and unpacking share the one alphabet below.
** The packed text stays a string object: a symbol would cut it at the
** symbol table's length limit and lose the data.
*/
#include "core/dictionaries/dictionary_internal.h"

#include "qor/atom.h"
#include "qor/boxtext.h"
#include "qor/message.h"
#include "qor/object.h"
#include "qor/stringobj.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace qor {
namespace {

// Value i is alphabet[i]; no double quote, backslash, blank or separator,
// so the text needs no quoting in message text or JSON.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
static_assert(sizeof kAlphabet == 65, "64 characters and the terminator");

constexpr int8_t kInvalid = -1;

// Built once, before any thread can ask, by the static initialiser.
const std::array<int8_t, 256> &reverse_alphabet() {
    static const std::array<int8_t, 256> table = [] {
        std::array<int8_t, 256> t;
        t.fill(kInvalid);
        for (int i = 0; i < 64; i++)
            t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
        return t;
    }();
    return table;
}

qlong packed_length(qlong size) { return (size * 8 + 5) / 6; }

// Bit k of the stream is bit (k mod 8) of byte (k div 8).
int stream_bit(const unsigned char *bytes, qlong size, qlong k) {
    qlong byte = k / 8;
    return byte < size ? (bytes[byte] >> (k % 8)) & 1 : 0;
}

void pack(const unsigned char *bytes, qlong size, char *text) {
    const qlong n = packed_length(size);
    for (qlong i = 0; i < n; i++) {
        int value = 0;
        for (int b = 0; b < 6; b++)
            value |= stream_bit(bytes, size, 6 * i + b) << b;
        text[i] = kAlphabet[value];
    }
    text[n] = 0;
}

// False at the first character outside the alphabet.
bool unpack(const char *text, unsigned char *bytes, qlong size) {
    const auto &reverse = reverse_alphabet();
    const qlong bits = size * 8;
    for (qlong i = 0; text[i]; i++) {
        int value = reverse[static_cast<unsigned char>(text[i])];
        if (value == kInvalid)
            return false;
        for (int b = 0; b < 6; b++) {
            qlong k = 6 * i + b;
            if (k < bits && ((value >> b) & 1))
                bytes[k / 8] = static_cast<unsigned char>(bytes[k / 8] | (1 << (k % 8)));
        }
    }
    return true;
}

symbol *nobox() {
    static symbol *const s = gensym("nobox");
    return s;
}

// The packed text of the third atom: a string object's, or a symbol's
// when the caller built the array with one.
const char *packed_text(const atom &a) {
    if (a.a_type == ATOM_SYM)
        return a.a_w.w_sym ? a.a_w.w_sym->name : nullptr;
    if (a.a_type != ATOM_OBJ || !a.a_w.w_obj)
        return nullptr;
    static symbol *const getptr = gensym("getptr");
    return static_cast<const char *>(object_method(a.a_w.w_obj, getptr));
}

void clear_outputs(void **data, qlong *size, symbol **name) {
    if (data)
        *data = nullptr;
    if (size)
        *size = 0;
    if (name)
        *name = nullptr;
}

} // namespace

// Checked by shape (a positive count, a name, a string object whose text
// is as long as that count packs to) rather than by a mark, so that data
// read back from a document is recognised too.
bool binarydata_is_packed(const atomarray *array) {
    if (!array || array->a_count != 3 || !array->a_atoms)
        return false;
    const atom *a = array->a_atoms;
    if (a[0].a_type != ATOM_LONG || a[1].a_type != ATOM_SYM || a[2].a_type != ATOM_OBJ)
        return false;
    const qlong bytes = a[0].a_w.w_long;
    if (bytes <= 0 || bytes > (INT64_MAX - 5) / 8 ||
        !object_is_named(a[2].a_w.w_obj, dictionary_symbols().string))
        return false;
    const char *text = string_getptr(reinterpret_cast<stringobj *>(a[2].a_w.w_obj));
    return text && static_cast<qlong>(std::strlen(text)) == packed_length(bytes);
}

} // namespace qor

using namespace qor;

extern "C" {

qerr binarydata_appendtodictionary(const void *data, qlong size, symbol *key, symbol *name,
                                   dictionary *d) {
    if (!data || size < 0 || !key || !name || !d || size > (INT64_MAX - 5) / 8)
        return QERR_GENERIC;
    reverse_alphabet();
    auto text = static_cast<char *>(sysmem_newptr(packed_length(size) + 1));
    if (!text)
        return QERR_GENERIC;
    pack(static_cast<const unsigned char *>(data), size, text);
    auto string = static_cast<object *>(object_new(nobox(), gensym("string")));
    auto array = static_cast<atomarray *>(object_new(nobox(), gensym("atomarray")));
    if (!string || !array) {
        sysmem_freeptr(text);
        if (string)
            object_free(string);
        if (array)
            object_free(array);
        return QERR_GENERIC;
    }
    object_method(string, gensym("setptr"), text);
    atom three[3];
    atom_setlong(&three[0], size);
    atom_setsym(&three[1], name);
    atom_setobj(&three[2], string);
    // The array owns the string, so that the dictionary frees both.
    if (atomarray_setatoms(array, 3, three) != QERR_NONE) {
        object_free(string);
        object_free(array);
        return QERR_GENERIC;
    }
    atomarray_flags(array, ATOMARRAY_OWNS_OBJECTS);
    if (dictionary_appendatomarray(d, key, &array->a_ob) != QERR_NONE) {
        object_free(array);
        return QERR_GENERIC;
    }
    return QERR_NONE;
}

qerr atomarray_decodebinarydata(atomarray *array, void **data, qlong *size, symbol **name) {
    clear_outputs(data, size, name);
    if (!array || !data || !size || !name)
        return QERR_GENERIC;
    qlong count = 0;
    atom *atoms = nullptr;
    if (atomarray_getatoms(array, &count, &atoms) != QERR_NONE || count < 3 || !atoms)
        return QERR_GENERIC;
    const qlong bytes = atom_getlong(&atoms[0]);
    const char *text = packed_text(atoms[2]);
    // A count the text cannot carry is malformed; it is never allocated.
    if (bytes <= 0 || !text || bytes > (INT64_MAX - 5) / 8 ||
        packed_length(bytes) > static_cast<qlong>(std::strlen(text)))
        return QERR_GENERIC;
    auto out = static_cast<unsigned char *>(sysmem_newptrclear(bytes));
    if (!out)
        return QERR_GENERIC;
    if (!unpack(text, out, bytes)) {
        sysmem_freeptr(out);
        return QERR_GENERIC;
    }
    *data = out;
    *size = bytes;
    *name = atom_getsym(&atoms[1]);
    return QERR_NONE;
}

} // extern "C"
