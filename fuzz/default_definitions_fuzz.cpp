// Arbitrary JSON text as a file of default definitions: reading it into a
// store of its own never crashes or leaks, and whatever it defines
// answers its value through the store.
#include "fuzz/fuzz_json.h"
#include "styles/defaults/defaults_store.h"
#include "support/boot.h"

#include "qor/attr.h"
#include "qor/object.h"
#include "qor/sysmem.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qor::test::boot();
    defaults_initclass();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (dictionary *d = qor::fuzz::json_input(data, size)) {
        object *store = defaults_new();
        if (!store)
            std::abort();
        defaults_defineall(store, d);
        qlong count = 0;
        symbol **names = nullptr;
        object_attr_getnames(store, &count, &names);
        for (qlong i = 0; i < count; ++i) {
            qlong n = 0;
            atom *atoms = nullptr;
            object_attr_getvalueof(store, names[i], &n, &atoms);
            if (atoms)
                sysmem_freeptr(atoms);
        }
        if (names)
            sysmem_freeptr(names);
        object_free(store);
        object_free(d);
    }
    return 0;
}
