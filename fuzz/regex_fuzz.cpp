// Outside patterns and texts: the bytes up to the first zero are the
// pattern (the rest, split at the next zero, a template and a subject).
// Compiling posts or keeps the old pattern; executing answers results,
// no match or a negative code, within the match limits; substituting
// never reads outside the subject. Nothing may hang, crash or leak.
#include "support/boot.h"

#include "qor/atomarray.h"
#include "qor/object.h"
#include "qor/qorpcre.h"
#include "qor/stringobj.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qor::test::boot();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string bytes(reinterpret_cast<const char *>(data), size);
    std::string parts[3];
    size_t at = 0;
    for (int i = 0; i < 3 && at <= bytes.size(); i++) {
        size_t end = i < 2 ? bytes.find('\0', at) : std::string::npos;
        if (end == std::string::npos)
            end = bytes.size();
        parts[i] = bytes.substr(at, end - at);
        at = end + 1;
    }
    object *x = qorpcre_new("x", parts[1].c_str());
    if (!x)
        std::abort();
    qorpcre_set_regex(x, parts[0].c_str());
    // The subject defaults to the pattern itself, the likeliest text to match.
    const std::string &subject = parts[2].empty() ? parts[0] : parts[2];
    atomarray *results = nullptr;
    stringobj *out = nullptr;
    const qerr r = qorpcre_execute(x, subject.c_str(), &results, &out);
    if (r == 0) {
        if (!results || results->a_count < 1)
            std::abort();
        object_free(results);
    } else if (results || r > 0) {
        std::abort();
    }
    if (out)
        object_free(out);
    object_free(x);
    return 0;
}
