// Arbitrary bytes as a YAML document: the reader answers a dictionary or
// null with a reason, never reads outside the bytes, never leaks, and
// survives aliases that repeat nodes without end. A dictionary that was
// read, written and read again has as many entries.
#include "files/watch/watch_internal.h"
#include "files/watch/yaml_document.h"
#include "support/boot.h"

#include "qor/dictionary.h"
#include "qor/object.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qor::test::boot();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (!qor::yaml_builtin())
        return 0;
    // An exact-size copy, so that a read past the length is caught.
    char *bytes = static_cast<char *>(std::malloc(size ? size : 1));
    if (size)
        std::memcpy(bytes, data, size);
    std::string why;
    dictionary *d = qor::yaml_readdictionary(bytes, size, why);
    if (!d && why.empty())
        std::abort();
    if (d) {
        std::string text;
        if (qor::yaml_writedictionary(d, text, why)) {
            dictionary *again = qor::yaml_readdictionary(text.c_str(), text.size(), why);
            if (!again || dictionary_getentrycount(again) != dictionary_getentrycount(d))
                std::abort();
            object_free(again);
        }
        object_free(d);
    }
    std::free(bytes);
    return 0;
}
