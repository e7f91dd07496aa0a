// Arbitrary bytes as a file's text through the owners' description
// marker: nothing crashes or reads past the text, and a description, when
// one is taken, is at most 510 bytes and a piece of the text after a
// "##".
#include "browser/owners/owner_conditions.h"
#include "support/boot.h"

#include "qor/dictionary.h"
#include "qor/object.h"
#include "qor/symbol.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qor::test::boot();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size); // cut at a zero, as texts are
    dictionary *d = dictionary_new();
    categoryowner_append_description(text.c_str(), d);
    const char *found = nullptr;
    if (dictionary_getstring(d, gensym("description"), &found) == QERR_NONE) {
        const char *marker = std::strstr(text.c_str(), "##");
        if (!found || !marker || std::strlen(found) > 510 || !std::strstr(marker + 2, found))
            std::abort();
    }
    object_free(d);
    return 0;
}
