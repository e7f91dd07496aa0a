// Arbitrary bytes as a palette file: whatever JSON they make is read both
// as a patcher palette (".qorpat") and as a user palette (".qorpalette");
// what is taken joins the palette list, is named, made current and has
// cells stored into it, and the list is freed for the next input.
#include "styles/colorpopup/colorpopup_palettefiles.h"
#include "styles/colorpopup/colorpopup_palettes.h"

#include "fuzz_json.h"
#include "support/boot.h"

#include "qor/sysmem.h"

#include <cstdint>

namespace {

void use_listed_palettes() {
    const jrgba colour = {0.25, 0.5, 0.75, 1.0};
    for (qlong i = 0; i < colorpopup_palettecount(); ++i) {
        colorpopup_palettename(i);
        colorpopup_setcurrentpalette(i);
        colorpopup_currentpaletteisreadonly();
        for (qlong cell : {qlong(0), qlong(1), qlong(29), qlong(-1)})
            colorpopup_store(colorpopup_paletteat(i), cell, &colour);
    }
    qlong count = 0;
    symbol **names = nullptr;
    colorpopup_getpalettenames(&count, &names);
    if (names)
        sysmem_freeptr(names);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    qor::test::boot();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    dictionary *d = qor::fuzz::json_input(data, size);
    if (!d)
        return 0;
    if (dictionary *palette = qor::palette_from_patcher(d, "fuzz.qorpat"))
        qor::palettes_append(palette, true);
    if (qor::userpalette_accepts(d, "fuzz.qorpalette"))
        qor::palettes_append(d, true);
    else
        object_free(d);
    use_listed_palettes();
    colorpopup_freepalettes();
    return 0;
}
