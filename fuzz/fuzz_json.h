#pragma once

// What the targets that read JSON text share: the text as a dictionary
// (null for anything else, which is freed) and a dictionary as text.
#include "qor/atom.h"
#include "qor/dictionary.h"
#include "qor/json.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace qor::fuzz {

inline dictionary *json_dictionary(const char *text, qlong length) {
    object *reader = jsonreader_new();
    if (!reader)
        std::abort();
    atom value;
    atom_setlong(&value, 0);
    const qerr r = jsonreader_parse_len(reader, text, length, &value);
    object_free(reader);
    if (r != QERR_NONE || value.a_type != ATOM_OBJ || !value.a_w.w_obj)
        return nullptr;
    if (object_classname(value.a_w.w_obj) != gensym("dictionary")) {
        object_free(value.a_w.w_obj);
        return nullptr;
    }
    return reinterpret_cast<dictionary *>(value.a_w.w_obj);
}

// The input bytes as a dictionary: copied first, so that a reader running
// past the end meets the sanitizer rather than the fuzzer's buffer.
inline dictionary *json_input(const uint8_t *data, size_t size) {
    char *bytes = static_cast<char *>(std::malloc(size ? size : 1));
    if (!bytes)
        std::abort();
    if (size)
        std::memcpy(bytes, data, size);
    dictionary *d = json_dictionary(bytes, static_cast<qlong>(size));
    std::free(bytes);
    return d;
}

inline std::string json_text(dictionary *d) {
    object *writer = jsonwriter_new();
    if (!writer)
        std::abort();
    jsonwriter_writedictionary(writer, d);
    handle out = nullptr;
    std::string text;
    if (jsonwriter_getoutput(writer, &out) == QERR_NONE && out && *out)
        text = *out;
    object_free(writer);
    return text;
}

} // namespace qor::fuzz
