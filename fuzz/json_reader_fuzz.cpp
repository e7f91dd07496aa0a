// Arbitrary bytes as JSON text: the reader answers 0 with a dictionary or
// an atom array, or -1 with the result untouched and an error text that
// fits its buffer, never a read outside the bytes or a leak. A value that
// was read, written by the writer and read again comes back equal.
#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/dictionary.h"
#include "qor/hashtab.h"
#include "qor/json.h"
#include "qor/object.h"
#include "qor/stringobj.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "support/boot.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool same(const atom &a, const atom &b);

bool is(const atom &a, const char *classname) {
    return a.a_type == ATOM_OBJ && a.a_w.w_obj && object_classname_compare(a.a_w.w_obj, gensym(classname));
}

// The text a string or a message-buffer atom travels as; null for others.
// A string holding ";" is written as the semicolon atom is, and comes back
// as one: only the text has to survive.
bool travel_text(const atom &a, std::string &text) {
    switch (a.a_type) {
    case ATOM_SEMI: text = ";"; return true;
    case ATOM_COMMA: text = ","; return true;
    case ATOM_DOLLAR: text = "$" + std::to_string(a.a_w.w_long); return true;
    case ATOM_DOLLSYM: text = std::string("$") + a.a_w.w_sym->name; return true;
    default: break;
    }
    if (!is(a, "string"))
        return false;
    text = string_getptr(reinterpret_cast<stringobj *>(a.a_w.w_obj));
    return true;
}

// Floats travel in fixed notation with 15 decimals: equal to that.
bool same_float(double x, double y) {
    if (!std::isfinite(x))
        x = 0; // written as "0." with a warning
    return std::fabs(x - y) <= 1e-15 + 1e-15 * std::fabs(x);
}

bool same_dictionaries(dictionary *x, dictionary *y) {
    if (dictionary_getentrycount(x) != dictionary_getentrycount(y))
        return false;
    qlong count = 0;
    symbol **keys = nullptr;
    dictionary_getkeys_ordered(x, &count, &keys);
    qlong ycount = 0;
    symbol **ykeys = nullptr;
    dictionary_getkeys_ordered(y, &ycount, &ykeys);
    bool equal = count == ycount;
    for (qlong i = 0; equal && i < count; i++) {
        void *ex = nullptr;
        void *ey = nullptr;
        equal = keys[i] == ykeys[i] && hashtab_lookup(x->d_table, keys[i], &ex) == 0 &&
                hashtab_lookup(y->d_table, keys[i], &ey) == 0 &&
                same(static_cast<dictionary_entry *>(ex)->e_value,
                     static_cast<dictionary_entry *>(ey)->e_value);
    }
    dictionary_freekeys(x, count, keys);
    dictionary_freekeys(y, ycount, ykeys);
    return equal;
}

bool same(const atom &a, const atom &b) {
    std::string ta, tb;
    if (travel_text(a, ta))
        return travel_text(b, tb) && ta == tb;
    if (a.a_type == ATOM_FLOAT)
        return b.a_type == ATOM_FLOAT && same_float(a.a_w.w_float, b.a_w.w_float);
    if (a.a_type != b.a_type)
        return false;
    if (a.a_type != ATOM_OBJ)
        return a.a_w.w_long == b.a_w.w_long;
    if (is(a, "dictionary"))
        return is(b, "dictionary") && same_dictionaries(reinterpret_cast<dictionary *>(a.a_w.w_obj),
                                                        reinterpret_cast<dictionary *>(b.a_w.w_obj));
    if (!is(a, "atomarray") || !is(b, "atomarray"))
        return false;
    auto *x = reinterpret_cast<atomarray *>(a.a_w.w_obj);
    auto *y = reinterpret_cast<atomarray *>(b.a_w.w_obj);
    if (x->a_count != y->a_count)
        return false;
    for (qlong i = 0; i < x->a_count; i++)
        if (!same(x->a_atoms[i], y->a_atoms[i]))
            return false;
    return true;
}

// Reads text; on failure checks the result was not touched and the error
// text fits.
bool read(const char *text, qlong length, atom *value) {
    object *reader = jsonreader_new();
    if (!reader)
        std::abort();
    atom_setlong(value, 0x5eed);
    const qerr r = jsonreader_parse_len(reader, text, length, value);
    char err[JSONREADER_ERRORSTRING_MAX + 1];
    err[JSONREADER_ERRORSTRING_MAX] = 0x7f;
    jsonreader_errorstring(reader, text, err);
    object_free(reader);
    if (err[JSONREADER_ERRORSTRING_MAX] != 0x7f || std::strlen(err) >= JSONREADER_ERRORSTRING_MAX)
        std::abort();
    if (r == 0) {
        if (std::strcmp(err, "error: none") != 0 ||
            !(is(*value, "dictionary") || is(*value, "atomarray")))
            std::abort();
        return true;
    }
    if (r != -1 || value->a_type != ATOM_LONG || value->a_w.w_long != 0x5eed ||
        std::strcmp(err, "error: none") == 0)
        std::abort();
    return false;
}

// The writer's text of a value; empty when no writer can be made.
std::string written(const atom &value) {
    object *writer = jsonwriter_new();
    if (!writer)
        return "";
    qerr r = is(value, "dictionary")
                 ? jsonwriter_writedictionary(writer, reinterpret_cast<dictionary *>(value.a_w.w_obj))
                 : jsonwriter_writeatomarray(writer, reinterpret_cast<atomarray *>(value.a_w.w_obj));
    handle out = nullptr;
    std::string text;
    if (jsonwriter_getoutput(writer, &out) == 0 && out && *out)
        text = *out;
    object_free(writer);
    (void)r; // semicolon and dollar atoms answer -1 but are written
    return text;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qor::test::boot();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // An exact-size copy, so that a read past the length is caught.
    char *bytes = static_cast<char *>(std::malloc(size ? size : 1));
    if (size)
        std::memcpy(bytes, data, size);
    atom value;
    if (read(bytes, static_cast<qlong>(size), &value)) {
        std::string text = written(value);
        if (!text.empty()) {
            atom again;
            if (!read(text.c_str(), static_cast<qlong>(text.size()), &again) || !same(value, again))
                std::abort();
            object_free(again.a_w.w_obj);
        }
        object_free(value.a_w.w_obj);
    }
    std::free(bytes);
    return 0;
}
