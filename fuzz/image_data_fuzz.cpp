// Arbitrary bytes as an image file's data: a surface or null, never a
// crash; a surface that is read has a size within the surface limits and
// encodes back to PNG.
#include "graphics/surface/surface_record.h"

#include "qor/jgraphics.h"
#include "qor/sysmem.h"
#include "support/boot.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qor::test::boot();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    t_jsurface *s = jgraphics_image_surface_create_from_filedata(data, size);
    if (!s)
        return 0;
    const int w = jgraphics_image_surface_get_width(s), h = jgraphics_image_surface_get_height(s);
    if (w < 1 || h < 1)
        std::abort();
    // Re-encoding is the costly part: only for small pictures.
    if (int64_t(w) * h <= 256 * 256) {
        void *png = nullptr;
        unsigned long bytes = 0;
        jgraphics_write_image_surface_to_filedata(s, JGRAPHICS_FILEFORMAT_PNG, &png, &bytes);
        if (!png || !bytes)
            std::abort();
        sysmem_freeptr(png);
    }
    jgraphics_surface_destroy(s);
    return 0;
}
