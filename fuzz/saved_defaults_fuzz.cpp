// Arbitrary JSON text as a saved-defaults or skin file: restoring it into
// a store of its own never crashes or leaks, whatever the names and
// values, including names the store does not define.
#include "files/preferences/preferences_internal.h"
#include "fuzz/fuzz_json.h"
#include "styles/defaults/defaults_store.h"
#include "support/boot.h"
#include "support/defaults_sample_store.h"

#include "qor/object.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qor::test::boot();
    defaults_initclass();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (dictionary *d = qor::fuzz::json_input(data, size)) {
        object *store = qor::test::defaults_sample_store(gensym("fuzz"));
        qor::preferences_restoredictionary(store, d, "defaults", nullptr);
        object_free(store);
        object_free(d);
    }
    return 0;
}
