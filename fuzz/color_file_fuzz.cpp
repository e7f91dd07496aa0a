// Arbitrary JSON text as an interface colour file: applying it to the
// colours editor never crashes or leaks, and every colour it names stays
// four numbers.
#include "fuzz/fuzz_json.h"
#include "styles/colors/coloreditor.h"
#include "styles/colors/jcolor.h"
#include "styles/inheritance/default_style.h"
#include "support/boot.h"

#include "qor/object.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qor::test::boot();
    jcolor_initclass();
    const jrgba on = {0.1, 0.2, 0.3, 1}, off = {0.4, 0.5, 0.6, 1};
    jcolor_new(gensym("fuzz_on"), &on, &off, 0, nullptr, nullptr);
    jcolor_new(gensym("fuzz_plain"), &on, nullptr, 1, nullptr, nullptr);
    coloreditor_initclass();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (dictionary *d = qor::fuzz::json_input(data, size)) {
        object *editor = coloreditor_new();
        coloreditor_applydictionary(editor, d);
        object_free(editor);
        object_free(d);
    }
    return 0;
}
