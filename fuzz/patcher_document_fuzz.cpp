// JSON text as a patcher document: read into a dictionary, applied to a
// patcher whose boxes are of a light class, object boxes, placeholders
// for missing classes and inlet and outlet boxes (inside light boxes'
// subpatchers too), written back to a dictionary and to text, and read
// again. Only the harness's classes exist: the search path is empty. The
// first writing settles the document (ids made unique, duplicate and
// broken lines dropped, a number that is not finite written as "0."), so
// every round after it must give the same text; nothing may crash or
// leak on the way.
#include "tests/patcher/document/light_box.h"

#include "qor/json.h"
#include "qor/legacy.h"
#include "fuzz/fuzz_json.h"
#include "support/boot.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The document's text after one pass through a patcher.
std::string round_trip(dictionary *document) {
    symbol *pound_p = gensym("#P");
    object *loading = pound_p->thing;
    pound_p->thing = nullptr;
    atom a;
    atom_setobj(&a, document);
    auto *p = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 1, &a));
    pound_p->thing = loading;
    if (!p)
        return "";
    dictionary *out = dictionary_new();
    jpatcher_appendtodictionary(p, out);
    std::string text = qor::fuzz::json_text(out);
    object_free(out);
    object_free(p);
    return text;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qor::test::boot();
    jpatcher_initclass(); // also the box classes: object, placeholders, inlets, outlets
    qor::test::light_box_class();
    g_qor_version = 0x0812;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    char *bytes = static_cast<char *>(std::malloc(size ? size : 1));
    if (size)
        std::memcpy(bytes, data, size);
    dictionary *document = qor::fuzz::json_dictionary(bytes, qlong(size));
    std::free(bytes);
    if (!document)
        return 0;
    std::string settling = round_trip(document);
    object_free(document);
    if (settling.empty())
        return 0;
    // The writer puts "0." for a number that is not finite, which reads
    // back as 0.0: the text is settled from the second writing on.
    dictionary *read = qor::fuzz::json_dictionary(settling.c_str(), qlong(settling.size()));
    if (!read)
        std::abort(); // the writer's own text must read
    std::string first = round_trip(read);
    object_free(read);
    dictionary *again = qor::fuzz::json_dictionary(first.c_str(), qlong(first.size()));
    if (!again)
        std::abort();
    std::string second = round_trip(again);
    object_free(again);
    if (second != first) {
        std::fprintf(stderr, "first:\n%s\nsecond:\n%s\n", first.c_str(), second.c_str());
        std::abort();
    }
    return 0;
}
