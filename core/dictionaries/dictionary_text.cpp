/*
** core/dictionaries/dictionary_text.cpp — dictionaries from and to text: "@name
** values" text, formatted text, and JSON through the JSON reader and
** writer.
*/
#include "core/dictionaries/dictionary_internal.h"

#include "qor/atom.h"
#include "qor/attr.h"
#include "qor/json.h"
#include "qor/object.h"
#include "qor/sysmem.h"
#include "qor/utils.h"

#include <cstdarg>
#include <cstring>

namespace qor {
namespace {

constexpr qlong kSprintfMax = 4096;

// Parses JSON text into an atom the caller owns; non-zero when it fails.
qerr parse_json(const char *text, atom *value) {
    object *reader = jsonreader_new();
    if (!reader)
        return QERR_GENERIC;
    *value = atom{};
    qerr r = jsonreader_parse(reader, text, value);
    object_free(reader);
    return r;
}

// Frees what a parse handed over when it is not what the caller wanted.
void discard(const atom &value) {
    if (value.a_type == ATOM_OBJ && value.a_w.w_obj)
        object_free(value.a_w.w_obj);
}

} // namespace

// A host hands its blob over as bytes and a count, often without a
// terminator: only those bytes are read, from a terminated copy.
qerr blob_parse(qlong size, const char *text, atom *value) {
    char *copy = static_cast<char *>(sysmem_newptr(size + 1));
    if (!copy)
        return QERR_OUTOFMEM;
    std::memcpy(copy, text, static_cast<size_t>(size));
    copy[size] = '\0';
    qerr r = parse_json(copy, value);
    sysmem_freeptr(copy);
    return r;
}

// A copy of a writer's output, which stays the writer's to free.
handle json_output_copy(object *writer) {
    handle out = nullptr;
    if (jsonwriter_getoutput(writer, &out) != 0 || !out || !*out)
        return nullptr;
    qlong size = sysmem_handlesize(out);
    handle copy = sysmem_newhandle(size);
    if (copy && size > 0)
        std::memcpy(*copy, *out, static_cast<size_t>(size));
    return copy;
}

} // namespace qor

using namespace qor;

extern "C" {

dictionary *dictionary_fromtext(const char *text) {
    dictionary *d = dictionary_new();
    if (!d || !text || !*text)
        return d;
    qlong count = 0;
    atom *atoms = nullptr;
    if (atom_setparse(&count, &atoms, text) == 0 && count > 0 && atoms)
        attr_args_dictionary(d, count, atoms);
    sysmem_freeptr(atoms);
    return d;
}

dictionary *dictionary_sprintf(const char *fmt, ...) {
    char text[kSprintfMax];
    va_list args;
    va_start(args, fmt);
    vsnprintf_zero(text, sizeof text, fmt, args);
    va_end(args);
    return dictionary_fromtext(text);
}

dictionary *dictionary_fromjson(const char *text) {
    atom value;
    if (!text || parse_json(text, &value) != 0)
        return nullptr;
    if (value.a_type == ATOM_OBJ &&
        object_is_named(value.a_w.w_obj, dictionary_symbols().dictionary))
        return reinterpret_cast<dictionary *>(value.a_w.w_obj);
    discard(value);
    return nullptr;
}

qerr dictionary_serializeblob(dictionary *d, handle *out) {
    if (!d || !out)
        return QERR_GENERIC;
    object *writer = jsonwriter_new();
    if (!writer)
        return QERR_GENERIC;
    qerr r = jsonwriter_writedictionary(writer, d);
    handle copy = r == 0 ? json_output_copy(writer) : nullptr;
    object_free(writer);
    if (r == 0 && !copy)
        r = -1;
    *out = copy;
    return r;
}

qerr dictionary_deserializeblob(dictionary *d, qlong size, const char *text) {
    atom value;
    if (!d || !text || size <= 0)
        return QERR_BADARG;
    qerr r = blob_parse(size, text, &value);
    if (r != 0)
        return r;
    if (value.a_type == ATOM_OBJ &&
        object_is_named(value.a_w.w_obj, dictionary_symbols().dictionary)) {
        auto *parsed = reinterpret_cast<dictionary *>(value.a_w.w_obj);
        {
            DictionaryEdit edit(d);
            std::swap(d->d_table, parsed->d_table);
            std::swap(d->d_order, parsed->d_order);
        }
        object_free(parsed); // and with it d's former contents
        return r;
    }
    // Valid JSON that is no dictionary is refused like broken text.
    discard(value);
    return QERR_GENERIC;
}

} // extern "C"
