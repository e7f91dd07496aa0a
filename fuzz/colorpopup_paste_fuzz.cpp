// Arbitrary bytes as the clipboard text the colour pop-up pastes: the
// reader answers a colour or nothing, never reads past the text, and any
// colour it answers lies in 0..1 with alpha 1 unless four numbers gave one.
#include "styles/colorpopup/colorpopup.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    jrgba c{-1, -1, -1, -1};
    if (!colorpopup_parsecolortext(reinterpret_cast<const char *>(data), size, &c))
        return 0;
    for (double v : {c.red, c.green, c.blue, c.alpha})
        if (!(v >= 0 && v <= 1))
            std::abort();
    return 0;
}
