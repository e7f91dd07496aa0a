// Arbitrary JSON text as a swatch file: reading it never crashes or leaks,
// and afterwards every one of the 56 swatches is still a colour with each
// component in 0..1.
#include "fuzz/fuzz_json.h"
#include "styles/colorpanel/colorswatches.h"
#include "support/boot.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qor::test::boot();
    return 0;
}

namespace {

bool unit(double v) { return v >= 0 && v <= 1; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    qor::swatches_reset();
    if (dictionary *d = qor::fuzz::json_input(data, size)) {
        qor::swatches_fromdictionary(d);
        object_free(d);
    }
    for (int i = 0; i < qor::kSwatchCount; i++) {
        const jrgba c = qor::swatches_get(i);
        if (!unit(c.red) || !unit(c.green) || !unit(c.blue) || !unit(c.alpha))
            std::abort();
    }
    return 0;
}
