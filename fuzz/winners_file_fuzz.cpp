// Arbitrary bytes as "winners.json": whatever JSON they make, the reader
// keeps the names it can and reports the rest, and asking about a name
// afterwards is safe.
#include "patcherview/text/completion_winners.h"

#include "fuzz/fuzz_json.h"
#include "support/boot.h"

#include "qor/object.h"
#include "qor/symbol.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qor::test::boot();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);
    dictionary *d = qor::fuzz::json_dictionary(text.c_str(), static_cast<qlong>(size));
    qor::completion_winners_take(d, "winners.json");
    qor::completion_is_winner(gensym("metro"));
    qor::completion_is_loser(gensym("metro"));
    if (d)
        object_free(d);
    qor::completion_winners_reset();
    return 0;
}
