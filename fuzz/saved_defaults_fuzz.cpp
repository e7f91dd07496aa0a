// Arbitrary JSON text as a saved-defaults or skin file: restoring it into
// a store of its own never crashes or leaks, whatever the names and
// values, including names the store does not define.
#include "files/preferences/preferences_internal.h"
#include "fuzz/fuzz_json.h"
#include "styles/defaults/defaults_store.h"
#include "support/boot.h"

#include "qor/atom.h"
#include "qor/atomarray.h"
#include "qor/object.h"

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qor::test::boot();
    defaults_initclass();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (dictionary *d = qor::fuzz::json_input(data, size)) {
        object *store = defaults_new();
        atom one, rgba[4];
        atom_setlong(&one, 1);
        for (atom &a : rgba)
            atom_setfloat(&a, 0.5);
        atom array;
        atom_setobj(&array, atomarray_new(4, rgba));
        symbol *cls = gensym("fuzz");
        defaults_class_addattr(store, cls, defaults_define(cls, gensym("size"), nullptr, nullptr,
                                                           nullptr, 0, nullptr, &one));
        defaults_class_addattr(store, cls, defaults_define(cls, gensym("color"), nullptr, nullptr,
                                                           nullptr, 0, nullptr, &array));
        qor::preferences_restoredictionary(store, d, "defaults", nullptr);
        object_free(store);
        object_free(d);
    }
    return 0;
}
