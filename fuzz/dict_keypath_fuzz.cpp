// Arbitrary bytes as a key path against a fixed nested dictionary: with
// creating off the dictionary is left exactly as it was whatever the path
// says; with creating on an answer always names a dictionary and a key,
// and nothing is read outside the path or leaked.
#include "objects/dictionary/dictobj_record.h"

#include "qor/atom.h"
#include "qor/dictionary.h"
#include "qor/dictobj.h"
#include "qor/object.h"
#include "qor/symbol.h"
#include "qor/sysmem.h"
#include "support/boot.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char *const kSample =
    R"({"a": {"b": {"c": 1}}, "list": [1, {"x": {"y": 2}}, "s"], "n": 5, "e": {}})";

std::string text_of(dictionary *d) {
    handle h = nullptr;
    dictionary_serializeblob(d, &h);
    std::string s = h ? *h : "";
    if (h)
        sysmem_freehandle(h);
    return s;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qor::test::boot();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 8192)
        return 0;
    std::string path(reinterpret_cast<const char *>(data), size);
    path.resize(std::strlen(path.c_str()));
    atom key;
    atom_setsym(&key, gensym(path.c_str()));
    for (bool create : {false, true}) {
        dictionary *d = dictionary_fromjson(kSample);
        if (!d)
            std::abort();
        const std::string before = text_of(d);
        dictionary *at = nullptr;
        symbol *last = nullptr;
        qlong index = -1;
        const qerr err = qor::dictobj::key_parse(nullptr, d, &key, create, &at, &last, &index, true);
        if (err == QERR_NONE && (!at || !last))
            std::abort();
        if (!create && text_of(d) != before)
            std::abort();
        object_free(d);
    }
    return 0;
}
