// Arbitrary JSON text as a style dictionary: reading it never crashes or
// leaks, a name that cannot be a table key is refused, and a style read
// back from what it wrote writes the same text again.
#include "qor/atom.h"
#include "qor/dictionary.h"
#include "qor/json.h"
#include "qor/object.h"
#include "qor/styles.h"
#include "qor/symbol.h"
#include "fuzz/fuzz_json.h"
#include "support/boot.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The style's saved form, or "" when it cannot be read.
std::string round(dictionary *d) {
    t_style *s = style_fromdictionary(d);
    if (!s)
        return "";
    dictionary *out = dictionary_new();
    style_appendtodictionary(s, out);
    std::string text = qor::fuzz::json_text(out);
    object_free(out);
    object_free(s);
    return text;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qor::test::boot();
    style_initclass();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    char *bytes = static_cast<char *>(std::malloc(size ? size : 1));
    if (size)
        std::memcpy(bytes, data, size);
    if (dictionary *d = qor::fuzz::json_dictionary(bytes, static_cast<qlong>(size))) {
        const std::string once = round(d);
        object_free(d);
        if (!once.empty()) {
            // The document writer puts "0." for a value that is not finite,
            // which reads back as 0.0: from the second writing on the
            // text must stay the same.
            dictionary *again = qor::fuzz::json_dictionary(once.c_str(), static_cast<qlong>(once.size()));
            if (!again)
                std::abort();
            const std::string twice = round(again);
            object_free(again);
            dictionary *third = qor::fuzz::json_dictionary(twice.c_str(), static_cast<qlong>(twice.size()));
            if (!third || round(third) != twice)
                std::abort();
            object_free(third);
        }
    }
    std::free(bytes);
    return 0;
}
