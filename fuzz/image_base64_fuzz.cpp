// Arbitrary text as base64 image data: null for text that is not base64,
// otherwise the image or the missing-image picture.
#include "qor/jgraphics.h"
#include "support/boot.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qor::test::boot();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    t_jsurface *s = jgraphics_image_surface_create_from_base64(text.c_str(), text.size());
    if (s && jgraphics_image_surface_get_width(s) < 1)
        std::abort();
    jgraphics_surface_destroy(s);
    return 0;
}
